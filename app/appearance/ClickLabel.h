#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;

namespace kiva {

// A label that reports clicks: a switch on the display panel, or the
// caption of a check box. A switch (setSwitch) is reached with Tab and
// clicked with Space or Enter as well, and screen readers see it as a check
// box they can toggle, checked while its "switchOn" property is set (the
// colours follow the same property).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Call before anything asks the label for its accessible interface.
    void setSwitch(bool isSwitch);
    bool isSwitch() const { return switch_; }
    bool switchedOn() const;

    // What a click with the left button does.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool switch_ = false;
};

} // namespace kiva
