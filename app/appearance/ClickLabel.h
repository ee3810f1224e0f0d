#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace kiva {

// A label that reports clicks: a switch on the display panel, or the
// caption of a check box.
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
