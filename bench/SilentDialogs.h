#pragma once

#include "platform/Dialogs.h"

#include <cstdio>

namespace kiva::bench {

// Benchmarks run unattended: a message goes to stderr and is answered Ok,
// a file dialog is cancelled.
class SilentDialogs final : public platform::Dialogs {
public:
    platform::MessageAnswer message(const QString &text, platform::MessageButtons, const QString &,
                                    std::optional<platform::MessageAnswer>) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return platform::MessageAnswer::Ok;
    }
    std::optional<QString> openFile(const platform::FileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const platform::FileDialogRequest &) override { return std::nullopt; }
};

} // namespace kiva::bench
