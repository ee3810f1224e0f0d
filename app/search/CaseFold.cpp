#include "CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

namespace kiva {

namespace {

// Full folding makes at most three code units of one ("ΐ").
constexpr qsizetype kMaxGrowth = 3;

} // namespace

std::u16string_view CaseFolder::fold(QStringView text)
{
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype length = text.size();
    if (length > (INT32_MAX - 64) / kMaxGrowth)
        return {source, size_t(length)}; // beyond what ICU takes; no line of a playlist comes near
    if (qsizetype(buffer_.size()) < length * kMaxGrowth)
        buffer_.resize(size_t(length * kMaxGrowth) + 64);
    char16_t *out = buffer_.data();

    // Most titles are plain ASCII and folded here; from the first other
    // character on, ICU folds the rest in one call.
    qsizetype n = 0;
    for (; n < length && source[n] < 0x80; ++n) {
        const char16_t c = source[n];
        out[n] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    if (n < length) {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t folded = u_strFoldCase(out + n, int32_t(buffer_.size() - size_t(n)), source + n,
                                             int32_t(length - n), U_FOLD_CASE_DEFAULT, &error);
        // Cannot fail with room for any folding; the text is then unfolded.
        if (U_FAILURE(error))
            return {source, size_t(length)};
        n += folded;
    }
    return {out, size_t(n)};
}

std::u16string foldedCopy(QStringView text)
{
    CaseFolder folder;
    return std::u16string(folder.fold(text));
}

} // namespace kiva
