#include "ChoiceControls.h"

#include <QAbstractButton>
#include <memory>
#include <utility>

namespace kiva {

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
