#pragma once

#include "../Mp3ProbeLibrary.h"

#include <QHash>
#include <QStringList>

namespace kiva::platform {

// Answers each path with what a test put in `answers`; a path without an
// answer behaves like a file that cannot be read.
class ScriptedMp3Probe final : public Mp3Probe {
public:
    struct Answer {
        std::int32_t code = Analysed;
        Result result;
    };

    bool present = true;
    QHash<QString, Answer> answers;
    QStringList probed; // every path asked for, in order

    bool available() override { return present; }

    std::int32_t probe(const QString &path, Result &result) override
    {
        if (!present)
            return Unavailable;
        probed.append(path);
        const auto it = answers.constFind(path);
        if (it == answers.constEnd() || it->code == Unreadable) {
            result.averageBitrate = result.flags = result.playTime = 0;
            return Unreadable;
        }
        result = it->result;
        if (it->code != Analysed)
            result.averageBitrate = result.flags = result.playTime = 0;
        return it->code;
    }
};

} // namespace kiva::platform
