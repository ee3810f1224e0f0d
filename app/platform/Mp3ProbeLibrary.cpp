#include "Mp3ProbeLibrary.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace kiva::platform {

namespace {
const char kBaseName[] = "MP3Probe"; // libMP3Probe.so
const char kExport[] = "GetMP3Probe";
} // namespace

Mp3ProbeLibrary::Mp3ProbeLibrary(QString programDirectory)
    : programDirectory_(std::move(programDirectory))
{
}

QString Mp3ProbeLibrary::besideProgram() const
{
    return QDir(programDirectory_).filePath(QStringLiteral("lib%1.so").arg(QLatin1String(kBaseName)));
}

bool Mp3ProbeLibrary::available()
{
    const std::lock_guard lock(bindLock_);
    if (function_ != nullptr || library_.isLoaded())
        return true;
    if (QFileInfo(besideProgram()).isFile())
        return true;
    // The system's library path can only be searched by the loader itself.
    // Loading has no effect beyond making the export reachable, and the
    // handle is reused by the first call.
    library_.setFileName(QLatin1String(kBaseName));
    return library_.load();
}

Mp3ProbeLibrary::Function Mp3ProbeLibrary::resolve()
{
    const std::lock_guard lock(bindLock_);
    if (function_ == nullptr && !resolveFailed_) {
        if (!library_.isLoaded()) {
            const QString beside = besideProgram();
            library_.setFileName(QFileInfo(beside).isFile() ? beside : QLatin1String(kBaseName));
            library_.load();
        }
        function_ = reinterpret_cast<Function>(library_.resolve(kExport));
        // A missing or broken library stays missing for the rest of the run;
        // asking the loader again per song would only slow a report down.
        resolveFailed_ = function_ == nullptr;
    }
    return function_;
}

std::int32_t Mp3ProbeLibrary::probe(const QString &path, Result &result)
{
    Function f = function_;
    if (f == nullptr)
        f = resolve();
    if (f == nullptr)
        return Unavailable;
    const QByteArray encoded = encodeCodePage(path);
    return f(encoded.constData(), &result.averageBitrate, &result.flags, &result.playTime,
             result.histogram.data());
}

} // namespace kiva::platform
