#pragma once

#include <QLibrary>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kiva::platform {

// The frame analysis library, reached by name at run time.
class Mp3Probe {
public:
    struct Result {
        std::int32_t averageBitrate = 0; // bits per second
        std::int32_t flags = 0;          // 1: bitrate changed, 2: side-information bits set
        std::int32_t playTime = 0;       // whole seconds
        std::array<std::int32_t, 16> histogram{}; // frames per bitrate index
    };

    // The library's own result codes, and ours for "never reached it".
    static constexpr std::int32_t Analysed = 0;
    static constexpr std::int32_t Unreadable = 1;
    static constexpr std::int32_t NoFrames = 2;
    static constexpr std::int32_t Unavailable = -1;

    virtual ~Mp3Probe() = default;
    // Whether the library can be found; the program hides what needs it
    // when it cannot.
    virtual bool available() = 0;
    // Analyses one file. On Unreadable the histogram keeps what the caller
    // put there; on Unavailable nothing in result is touched. May be called
    // from several threads at once.
    virtual std::int32_t probe(const QString &path, Result &result) = 0;
};

class Mp3ProbeLibrary final : public Mp3Probe {
public:
    // Looks in programDirectory first, then on the system's library path.
    explicit Mp3ProbeLibrary(QString programDirectory);
    bool available() override;
    std::int32_t probe(const QString &path, Result &result) override;

private:
    using Function = std::int32_t (*)(const char *, std::int32_t *, std::int32_t *,
                                      std::int32_t *, std::int32_t *);
    QString besideProgram() const;
    Function resolve();

    QString programDirectory_;
    // Binding happens once, under the lock; calls run without it.
    std::mutex bindLock_;
    QLibrary library_;
    std::atomic<Function> function_ = nullptr;
    bool resolveFailed_ = false;
};

} // namespace kiva::platform
