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

void showText(QLabel *label, const QString &text)
{
    // Song names may hold "<b>" or "&lt;".
    label->setTextFormat(Qt::PlainText);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setText(shown);
    // Its name tells what it is; here is what it shows.
    if (!label->accessibleName().isEmpty())
        label->setAccessibleDescription(shown);
}

void bindLine(TextLine &line, QLabel *label)
{
    showText(label, label->text());
    QObject::connect(&line, &TextLine::textChanged, label, [label](const QString &t, bool repaintNow) {
        showText(label, t);
        if (repaintNow)
            label->repaint();
    });
}

} // namespace kiva
