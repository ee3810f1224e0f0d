/*
 * Fills a read-only text box with the version history from newsText() once, while the window is
 * being built.
 */
#include "KivaMP3News.h"

#include "NewsText.h"
#include "appearance/AccessibleNames.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kiva {

KivaMP3News::KivaMP3News(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("KivaMP3News"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player! News"));
    // Each close deletes the window, so showing the news again takes a new object.
    setAttribute(Qt::WA_DeleteOnClose);

    FHistory = new QPlainTextEdit(this);
    FHistory->setObjectName(QStringLiteral("FHistory"));
    FHistory->setReadOnly(true);
    FHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FHistory->setPlainText(newsText());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FHistory);
    resize(560, 420);
    // The text box has no label beside it, so its accessible name is given here.
    nameControls(this, {{FHistory, QStringLiteral("News")}});
}

} // namespace kiva
