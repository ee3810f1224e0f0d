#pragma once

class QLabel;
class QLineEdit;
class QString;

namespace kiva {

class TextLine;

// Shows a line of text in a field, from its start: a long path shows where
// it begins.
void bindLine(TextLine &line, QLineEdit *field);

// Shows a text in a label as written, never as markup, with CR LF line ends
// broken like LF. A label named for screen readers reads out its name, not
// what it shows: it carries what it shows as its description as well.
void showText(QLabel *label, const QString &text);

// Shows a line of text in a label, as showText does, on every change of the
// line. Until the first change the label keeps its own text, also as its
// description.
void bindLine(TextLine &line, QLabel *label);

} // namespace kiva
