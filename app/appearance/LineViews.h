#pragma once

class QLabel;
class QLineEdit;

namespace kiva {

class TextLine;

// Shows a line of text in a field, from its start: a long path shows where
// it begins.
void bindLine(TextLine &line, QLineEdit *field);

// Shows a line of text in a label as written, never as markup; screen
// readers read what it shows.
void bindLine(TextLine &line, QLabel *label);

} // namespace kiva
