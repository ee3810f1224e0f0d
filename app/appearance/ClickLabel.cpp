/*
 * Makes a label clickable and, on request, a switch that the keyboard and screen readers can work
 * too. Mouse presses, keys and accessible actions all end in the clicked signal, and none of them
 * changes the on state here. That state is the dynamic property "switchOn": the accessible
 * interface reads it, and event() announces its changes.
 */
#include "ClickLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kiva {

namespace {

constexpr char kSwitchOn[] = "switchOn";

// A switch as screen readers see it: a check box with its state, which
// their toggle (or press) clicks.
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(ClickLabel *label) : QAccessibleWidget(label, QAccessible::CheckBox) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = label()->text();
        return s;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = label()->switchedOn();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() || name == pressAction())
            label()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ClickLabel *label() const { return static_cast<ClickLabel *>(widget()); }
};

QAccessibleInterface *switchAccessible(const QString &, QObject *object)
{
    auto *label = qobject_cast<ClickLabel *>(object);
    // With nullptr Qt tries its other factories, so a label that is no switch keeps the ordinary
    // label interface.
    return label && label->isSwitch() ? new SwitchAccessible(label) : nullptr;
}

} // namespace

void ClickLabel::setSwitch(bool isSwitch)
{
    // The initialiser of a local static runs once, so the factory is installed a single time
    // however many switches are set up.
    static const bool registered = [] {
        QAccessible::installFactory(switchAccessible);
        return true;
    }();
    (void)registered;
    switch_ = isSwitch;
    setFocusPolicy(isSwitch ? Qt::TabFocus : Qt::NoFocus);
}

bool ClickLabel::switchedOn() const
{
    // A property never set gives an invalid QVariant, which toBool() turns into false: a new
    // switch is off.
    return property(kSwitchOn).toBool();
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (switch_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

bool ClickLabel::event(QEvent *event)
{
    if (switch_ && event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kSwitchOn) {
        // The event carries which states changed, not their new values, so checked is true for
        // switching off as well; the value itself comes from state().
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent notice(this, changed);
        QAccessible::updateAccessibility(&notice);
    }
    return QLabel::event(event);
}

} // namespace kiva
