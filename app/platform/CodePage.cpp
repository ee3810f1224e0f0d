/*
 * Converts between 8-bit text and QString so that decoding and encoding again gives the same
 * bytes. Valid UTF-8 is decoded as a whole; otherwise the bytes are walked one sequence at a time,
 * and each byte that fits none becomes a lone low surrogate. The encoder turns those surrogates
 * back into single bytes.
 */
#include "CodePage.h"

#include <QStringDecoder>

namespace kiva::platform {

namespace {

// Byte 0xE4 is carried as U+DCE4. Bytes below 0x80 are valid by themselves, so escapes start at
// U+DC80.
constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1-4), or 0 when it is not one.
int validSequenceLength(const unsigned char *p, qsizetype left, char32_t &cp)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // min is the smallest code point that needs n bytes: E0 80 80 yields 0, below 0x800, and is
    // refused.
    int n;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        return 0;
    }
    // Must precede the loop, which would otherwise read past the end of a cut-off sequence.
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString decodeUtf8(QByteArrayView validUtf8)
{
    if (!validUtf8.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        return QString::fromUtf8(validUtf8);
    // ConvertInitialBom makes the decoder keep the mark as U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(validUtf8);
}

QString decodeCodePage(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return decodeUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        char32_t cp = 0;
        const int n = validSequenceLength(p + i, size - i, cp);
        if (n == 0) {
            // Only one byte is consumed, so the next gets its own chance: E4 62 becomes U+DCE4 and
            // "b".
            out.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += n;
    }
    return out;
}

QByteArray encodeCodePage(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // Pairs are handled before escapes: in U+10080 (D800 DC80) the low half would
            // otherwise pass for an escaped byte.
            const char32_t cp = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
            // Skips the low half, already written.
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out.append(char(u - kEscapeBase));
        } else {
            // A lone surrogate of no escaped byte cannot be written as UTF-8.
            const char16_t c = QChar::isSurrogate(u) ? char16_t(0xFFFD) : u;
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace kiva::platform
