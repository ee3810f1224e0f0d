#include "CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

namespace kiva {

std::u16string_view CaseFolder::fold(QStringView text)
{
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype length = text.size();
    if (qsizetype(buffer_.size()) < length)
        buffer_.resize(size_t(length) + 64);

    // Most titles are plain ASCII: folded here without a call per title.
    qsizetype i = 0;
    for (; i < length; ++i) {
        const char16_t c = source[i];
        if (c >= 0x80)
            break;
        buffer_[size_t(i)] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    if (i == length)
        return {buffer_.data(), size_t(length)};
    if (length > INT32_MAX)
        return {}; // beyond what ICU takes; no line of a playlist file comes near

    // Full folding can lengthen the text ("ß" becomes "ss"): ask again with
    // the size it needs.
    for (;;) {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t folded = u_strFoldCase(buffer_.data(), int32_t(buffer_.size()), source, int32_t(length),
                                             U_FOLD_CASE_DEFAULT, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            buffer_.resize(size_t(folded));
            continue;
        }
        if (U_FAILURE(error))
            return {};
        return {buffer_.data(), size_t(folded)};
    }
}

std::u16string foldedCopy(QStringView text)
{
    CaseFolder folder;
    return std::u16string(folder.fold(text));
}

} // namespace kiva
