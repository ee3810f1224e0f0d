#pragma once

#include <QObject>

namespace kiva {

// Keeps a long report to itself while it lets the event loop run between
// songs: input the user gives the program meanwhile is dropped, except the
// Escape key the report looks for, so no button, menu or list can start a
// second report or change the playlist under the running one. A modal
// dialog (the report's own questions, or anything a timer opens) gets its
// input as usual.
class InputHold : public QObject {
public:
    InputHold();
    ~InputHold() override;
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // Delivers what is pending, input that survives the hold included.
    static void processPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kiva
