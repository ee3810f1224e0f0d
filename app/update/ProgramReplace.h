#pragma once

#include <QString>

class QFile;

namespace kiva {

// Opens `file` for writing as a file created by this call, readable and
// writable by the user only. Fails when the name is taken already, by a
// file or by a link, wherever it leads: nothing is ever written through it.
bool openNewFile(QFile &file);

// Puts `source` in place of `target` in one step (a rename in the same
// directory), with the permissions of the file it replaces, or rwxr-xr-x
// when there was none. Empty on success, otherwise the reason.
QString replaceProgramFile(const QString &source, const QString &target);

// Deletes a downloaded file and the signature kept beside it.
void removeWithSignature(const QString &file);

} // namespace kiva
