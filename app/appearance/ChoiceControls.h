#pragma once

#include <QRadioButton>
#include <QSignalBlocker>
#include <functional>

class QAbstractButton;
class QObject;

namespace kiva {

// An option button whose choice may be made again while it is chosen: a
// click or Space on it repeats the choice (onOptionChosen acts), and so does
// a screen reader's toggle, which on a plain option button that is chosen
// does nothing at all.
class RepeatableOption : public QRadioButton {
    Q_OBJECT
public:
    explicit RepeatableOption(QWidget *parent = nullptr);
};

// Check boxes, option buttons and checkable menu items act on their state
// change, so that a click, Space, arrow keys and a screen reader's toggle
// all act alike; the program shows a state it already holds through
// showChecked, which runs no handler of the user's.

// Shows a state the program holds: no handler of a user's choice runs.
template <typename Checkable>
void showChecked(Checkable *control, bool on)
{
    const QSignalBlocker quiet(control);
    control->setChecked(on);
}

// Runs act once for every choice of an option button by the user: when it
// becomes chosen, whatever chose it, and also on a click or Space on the
// option already chosen, which changes no state but repeats the choice.
void onOptionChosen(QAbstractButton *option, QObject *context, std::function<void()> act);

} // namespace kiva
