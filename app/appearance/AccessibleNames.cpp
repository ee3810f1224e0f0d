#include "AccessibleNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace kiva {

namespace {

// "Playliste &speichern..." reads as "Playliste speichern...".
QString withoutMnemonic(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

void nameIfUnnamed(QWidget *w, const QString &name)
{
    if (w->accessibleName().isEmpty() && !name.isEmpty())
        w->setAccessibleName(name);
}

} // namespace

void nameControls(QWidget *window, std::initializer_list<AccessibleName> names)
{
    for (const AccessibleName &n : names) {
        n.control->setAccessibleName(n.name);
        // A named label is read out by its name: what it shows goes into
        // its description (showText keeps it there).
        if (auto *label = qobject_cast<QLabel *>(n.control))
            label->setAccessibleDescription(label->text());
    }

    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        nameIfUnnamed(bar, QStringLiteral("Menüleiste"));
    for (QMenu *menu : window->findChildren<QMenu *>())
        nameIfUnnamed(menu, withoutMnemonic(menu->title()));
    // On Linux a combo box reads out its current text as its name; the
    // name given to it goes to its text field, which AT-SPI reads as well.
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (combo->lineEdit())
            nameIfUnnamed(combo->lineEdit(), combo->accessibleName());
    }
}

} // namespace kiva
