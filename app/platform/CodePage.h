#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kiva::platform {

// Text in the system's 8-bit encoding (UTF-8 here), converted without loss:
// a byte that is not part of valid UTF-8 is carried as a lone surrogate
// U+DC80..U+DCFF and turned back into that very byte, so file names and
// playlist lines of any encoding survive a round trip.
QString decodeCodePage(QByteArrayView bytes);
QByteArray encodeCodePage(const QString &text);

} // namespace kiva::platform
