#pragma once

#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

namespace kiva {

// Text made comparable regardless of letter case by full Unicode case
// folding: "Ä" and "ä", "É" and "é", "STRASSE" and "Straße" fold alike.
// The folder keeps one buffer for its results, so that folding every title
// of a huge list allocates nothing; a result is valid until the next fold.
class CaseFolder {
public:
    std::u16string_view fold(QStringView text);

private:
    std::vector<char16_t> buffer_;
};

// The folded text as a string of its own.
std::u16string foldedCopy(QStringView text);

} // namespace kiva
