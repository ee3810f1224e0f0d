#pragma once

#include <QObject>
#include <QString>

namespace kiva {

// One line of text that operations write and read back, such as the status
// line: the logic keeps the text, a window shows it.
class TextLine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return text_; }
    // repaintNow asks the window to draw the text at once, for progress
    // shown while a long operation keeps the event loop busy.
    void setText(const QString &text, bool repaintNow = false)
    {
        // The display lines are set on every monitor tick, mostly unchanged.
        if (text == text_ && !repaintNow)
            return;
        text_ = text;
        emit textChanged(text_, repaintNow);
    }

    // Empties the line and tells every view, also one still showing a text
    // of its own.
    void clear()
    {
        text_.clear();
        emit textChanged(text_, false);
    }

signals:
    void textChanged(const QString &text, bool repaintNow);

private:
    QString text_;
};

} // namespace kiva
