/*
 * Builds a small top-level window of centred, selectable text labels in one column, with the
 * version numbers and the home page address handed in by the caller.
 */
#include "KivaMP3About.h"

#include "appearance/AccessibleNames.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kiva {

KivaMP3About::KivaMP3About(int versionMajor, int versionMinor, const QString &website,
                           QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("KivaMP3About"));
    setWindowTitle(QStringLiteral("About"));
    // Closing destroys the window and its labels, so a pointer to it must not be kept past the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    const auto addLabel = [&](const QString &name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        return label;
    };
    Title = addLabel(QStringLiteral("Title"), QStringLiteral("Kiva MP3 Player!"));
    QFont big = Title->font();
    // Scales the label's own font, so the heading follows the desktop's font size: 10 points
    // become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Title->setFont(big);
    Version = addLabel(QStringLiteral("Version"),
                       QStringLiteral("Version %1.%2").arg(versionMajor).arg(versionMinor));
    Date = addLabel(QStringLiteral("Date"), QStringLiteral("27.11.2004"));
    BeginDate = addLabel(QStringLiteral("BeginDate"), QStringLiteral("Begonnen am 09.03.2002"));
    // Plain text: the address is shown, not followed.
    Website = addLabel(QStringLiteral("Website"), website);
    Website->setTextFormat(Qt::PlainText);
    layout->setSpacing(8);
    layout->setContentsMargins(24, 16, 24, 16);
    // Runs last, when the labels exist as children of the window.
    nameControls(this);
}

} // namespace kiva
