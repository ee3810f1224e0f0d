#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>

namespace kiva {

// A control and the name screen readers announce for it.
struct AccessibleName {
    QWidget *control;
    QString name;
};

// Names the controls of a window for screen readers and other AT-SPI
// clients. Controls with a caption of their own (buttons, check boxes with
// text, labels, group boxes) are named by it already; the others are given
// here: a field beside its label, a display, a list; a label named here
// carries its text as its description. Then every menu below
// the window is named by its title, the menu bar as such, and the text field
// of an editable combo box by the combo box's name. Call it once the
// window's controls and menus are built.
void nameControls(QWidget *window, std::initializer_list<AccessibleName> names = {});

} // namespace kiva
