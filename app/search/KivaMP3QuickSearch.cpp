/*
 * Builds the search window and turns its buttons and keys into at most one call of PrcQuickSearch.
 * The OK button and Enter both lead to ok(), which reads the checked mode and the text, while the
 * Cancel button and Escape lead to cancel(). Both end in close(), which also destroys the window
 * and hands activation back to a visible parent. Keys forwarded through typeAhead land in the text
 * field until changeEvent has seen the window active.
 */
#include "KivaMP3QuickSearch.h"

#include "QuickSearch.h"
#include "appearance/SkinControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kiva {

KivaMP3QuickSearch::KivaMP3QuickSearch(QuickSearch &search, QChar typed, QWidget *parent)
    : QWidget(parent, Qt::Window), search_(search)
{
    setObjectName(QStringLiteral("KivaMP3QuickSearch"));
    setWindowTitle(QStringLiteral("Schnellsuche"));
    // Qt deletes the window later from the event loop, not inside close(), so ok() and eventFilter
    // may still return through the object. Whoever keeps a pointer to it must expect it to vanish.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    const char *captions[3] = {"nach Liedanfang", "Volltextsuche", "Albumtitel"};
    for (int i = 0; i < 3; ++i) {
        RSearchMode[size_t(i)] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        RSearchMode[size_t(i)]->setObjectName(QStringLiteral("RSearchMode(%1)").arg(i));
        // Filtered like the text field, so that Enter and Escape work whichever of these has the
        // focus.
        RSearchMode[size_t(i)]->installEventFilter(this);
        layout->addWidget(RSearchMode[size_t(i)]);
    }
    RSearchMode[0]->setChecked(true);

    FSearchtext = new QLineEdit(QString(typed), this);
    FSearchtext->setObjectName(QStringLiteral("FSearchtext"));
    FSearchtext->setAccessibleName(QStringLiteral("Suchtext"));
    // Typing continues behind the first character: "a" followed by "b" gives "ab".
    FSearchtext->setCursorPosition(int(FSearchtext->text().size()));
    FSearchtext->installEventFilter(this);
    layout->addWidget(FSearchtext);

    auto *buttons = new QHBoxLayout;
    OKButton = makeSkinButton(QStringLiteral("OKButton"), QStringLiteral("OK"), this);
    CancelButton = makeSkinButton(QStringLiteral("CancelButton"), QStringLiteral("Abbrechen"), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OKButton, &SkinControl::Click, this, &KivaMP3QuickSearch::ok);
    connect(CancelButton, &SkinControl::Click, this, &KivaMP3QuickSearch::cancel);
    // The buttons' normal faces come back when the mouse is over the window.
    resetHoverOnMouseMove(this);

    FSearchtext->setFocus();
}

void KivaMP3QuickSearch::present()
{
    show();
    raise();
    activateWindow();
    FSearchtext->setFocus();
}

void KivaMP3QuickSearch::typeAhead(const QKeyEvent &event)
{
    // The event passed in is const and sendEvent needs one it can change. Delivery is immediate,
    // so a copy on the stack lives long enough. It passes eventFilter first: an Enter typed ahead
    // already starts the search.
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                   ushort(event.count()));
    QCoreApplication::sendEvent(FSearchtext, &copy);
}

void KivaMP3QuickSearch::ok()
{
    // The order must match RSearchMode and the captions in the constructor: button 2,
    // "Albumtitel", stands for kAlbum.
    const std::array<QString, 3> words{QuickSearch::kIndex, QuickSearch::kFulltext, QuickSearch::kAlbum};
    QString mode;
    for (size_t i = 0; i < RSearchMode.size(); ++i)
        if (RSearchMode[i]->isChecked())
            mode = words[i];
    // The mode stays empty only when no button is checked.
    if (mode.isEmpty())
        search_.reportUnknownMode();
    else
        search_.PrcQuickSearch(FSearchtext->text(), mode, false);
    // Closes after a miss too, since the result is reported outside this window.
    close();
}

void KivaMP3QuickSearch::cancel()
{
    close();
}

bool KivaMP3QuickSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Escape in the text field and on the mode buttons.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ok();
            // The key is used up here, so the child never handles it as well.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KivaMP3QuickSearch::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Back to the list the search started from, ready for the next key.
    if (QWidget *from = parentWidget(); from && from->isVisible())
        from->activateWindow();
}

void KivaMP3QuickSearch::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // This event also comes when the window loses activation, hence the second test. The flag is
    // never reset.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        beenActive_ = true;
}

} // namespace kiva
