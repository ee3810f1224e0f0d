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

// Bytes already known to be valid UTF-8. A leading byte order mark stays a
// character (QString::fromUtf8 would drop it and with it a byte of the name).
QString decodeUtf8(QByteArrayView validUtf8);

} // namespace kiva::platform
