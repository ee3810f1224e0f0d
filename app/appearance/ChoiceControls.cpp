#include "ChoiceControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <memory>
#include <utility>

namespace kiva {

namespace {

// An option button as screen readers see it, whose toggle chooses it as a
// click does, also when it is chosen already.
class RepeatableOptionAccessible : public QAccessibleWidget {
public:
    explicit RepeatableOptionAccessible(RepeatableOption *option)
        : QAccessibleWidget(option, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = option()->text().remove(QLatin1Char('&'));
        return s;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = option()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        if (!option()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() || name == pressAction()) {
            if (option()->isEnabled())
                option()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    RepeatableOption *option() const { return static_cast<RepeatableOption *>(widget()); }
};

QAccessibleInterface *repeatableOptionAccessible(const QString &, QObject *object)
{
    auto *option = qobject_cast<RepeatableOption *>(object);
    return option ? new RepeatableOptionAccessible(option) : nullptr;
}

} // namespace

RepeatableOption::RepeatableOption(QWidget *parent) : QRadioButton(parent)
{
    static const bool registered = [] {
        QAccessible::installFactory(repeatableOptionAccessible);
        return true;
    }();
    (void)registered;
}

void onOptionChosen(QAbstractButton *option, QObject *context, std::function<void()> act)
{
    // A click on an option not yet chosen toggles it first and then reports
    // the click: one choice, acted on at the toggle. A screen reader's
    // toggle reports no click, so the mark is dropped at the next press.
    auto toggledByThisClick = std::make_shared<bool>(false);
    QObject::connect(option, &QAbstractButton::pressed, context, [toggledByThisClick] { *toggledByThisClick = false; });
    QObject::connect(option, &QAbstractButton::toggled, context, [toggledByThisClick, act](bool on) {
        if (!on)
            return;
        *toggledByThisClick = true;
        act();
    });
    QObject::connect(option, &QAbstractButton::clicked, context, [toggledByThisClick, act] {
        if (std::exchange(*toggledByThisClick, false))
            return;
        act();
    });
}

} // namespace kiva
