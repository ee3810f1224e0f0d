#pragma once

#include <QString>

namespace kiva {

// Puts `source` in place of `target` in one step (a rename in the same
// directory), with the permissions of the file it replaces, or rwxr-xr-x
// when there was none. Empty on success, otherwise the reason.
QString replaceProgramFile(const QString &source, const QString &target);

// Deletes a downloaded file and the signature kept beside it.
void removeWithSignature(const QString &file);

} // namespace kiva
