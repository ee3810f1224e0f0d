#pragma once

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kiva::test {

// A control of a window as screen readers see it.
struct AccessibleControl {
    QWidget *widget;
    QAccessible::Role role;
    QString name;
    QString label() const
    {
        return widget->objectName() + " (" + widget->metaObject()->className() + ", role "
               + QString::number(role) + ")";
    }
};

// The menu a menu bar opens for the menus that do not fit into it.
inline bool isOverflowMenu(QWidget *w)
{
    auto *menu = qobject_cast<QMenu *>(w);
    auto *bar = menu ? qobject_cast<QMenuBar *>(menu->parent()) : nullptr;
    return bar && !bar->actions().contains(menu->menuAction());
}

// The widgets of a window that show or take something, with the name a
// screen reader announces. Windows of their own below it count on their
// own; containers that hold other widgets are no controls (a widget of a
// container's role without any is: a custom control), and the parts Qt
// builds into a control (scroll bars, viewports, "qt_" widgets, the menu
// bar's overflow menu) are the control's.
inline std::vector<AccessibleControl> accessibleControls(QWidget *window)
{
    static const QList<QAccessible::Role> containers = {
        QAccessible::Client, QAccessible::Pane, QAccessible::Border, QAccessible::LayeredPane,
        QAccessible::Whitespace, QAccessible::Separator, QAccessible::Splitter,
    };
    std::vector<AccessibleControl> out;
    const std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || (w->isWindow() && !qobject_cast<QMenu *>(w)))
                continue;
            walk(w);
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            if (!a || a->role() == QAccessible::ScrollBar || w->objectName().startsWith("qt_") || isOverflowMenu(w)
                || (containers.contains(a->role()) && !w->findChildren<QWidget *>().isEmpty()))
                continue;
            out.push_back({w, a->role(), a->text(QAccessible::Name).trimmed()});
        }
    };
    walk(window);
    return out;
}

// The controls without a name, and the choices (radio buttons, check boxes)
// and fields that share their name with another of their kind: neither can
// be told apart. Buttons and labels may repeat a caption; combo boxes are
// named by their current text on Linux.
inline QStringList indistinctControls(QWidget *window)
{
    static const QList<QAccessible::Role> distinct = {
        QAccessible::RadioButton, QAccessible::CheckBox, QAccessible::EditableText, QAccessible::List,
        QAccessible::Tree, QAccessible::Slider,
    };
    const std::vector<AccessibleControl> controls = accessibleControls(window);
    QStringList out;
    for (const AccessibleControl &c : controls) {
        if (c.name.isEmpty()) {
            out << "unnamed " + c.label();
            continue;
        }
        if (!distinct.contains(c.role))
            continue;
        for (const AccessibleControl &other : controls) {
            if (other.widget != c.widget && other.role == c.role && other.name == c.name) {
                out << "\"" + c.name + "\" also names " + other.label() + ": " + c.label();
                break;
            }
        }
    }
    return out;
}

} // namespace kiva::test
