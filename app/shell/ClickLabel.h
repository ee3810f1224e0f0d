#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace kiva {

// A label that reports clicks, for the switches on the display panel.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            emit clicked();
        QLabel::mousePressEvent(event);
    }
};

} // namespace kiva
