#pragma once

#include "platform/Dialogs.h"

#include <cstdio>

namespace kiva::bench {

// Benchmarks run unattended: a message goes to stderr (unless told not to)
// and is answered with `answer`, a file dialog is cancelled.
class SilentDialogs final : public platform::Dialogs {
public:
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
    bool echo = true;
    int messages = 0; // how many were answered

    platform::MessageAnswer message(const QString &text, platform::MessageButtons, const QString &,
                                    std::optional<platform::MessageAnswer>) override
    {
        ++messages;
        if (echo)
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return answer;
    }
    std::optional<QString> openFile(const platform::FileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const platform::FileDialogRequest &) override { return std::nullopt; }
};

} // namespace kiva::bench
