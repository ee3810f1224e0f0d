#include "LineViews.h"

#include "platform/TextLine.h"

#include <QLabel>
#include <QLineEdit>

namespace kiva {

void bindLine(TextLine &line, QLineEdit *field)
{
    field->setText(line.text());
    QObject::connect(&line, &TextLine::textChanged, field, [field](const QString &t, bool repaintNow) {
        field->setText(t);
        field->setCursorPosition(0);
        if (repaintNow)
            field->repaint();
    });
}

void bindLine(TextLine &line, QLabel *label)
{
    // Song names may hold "<b>" or "&lt;".
    label->setTextFormat(Qt::PlainText);
    QObject::connect(&line, &TextLine::textChanged, label, [label](const QString &t, bool repaintNow) {
        label->setText(t);
        // Its name tells what it shows; here is what it shows.
        label->setAccessibleDescription(t);
        if (repaintNow)
            label->repaint();
    });
}

} // namespace kiva
