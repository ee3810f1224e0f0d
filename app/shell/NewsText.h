#pragma once

#include <QString>

namespace kiva {

// The version history the news window shows, newest first, with CR LF line
// breaks and no break after the last line.
QString newsText();

} // namespace kiva
