#pragma once

#include "../Dialogs.h"

#include <QStringList>
#include <deque>
#include <vector>

namespace kiva::platform {

// Answers message boxes and file dialogs from a script and records what
// was asked. An unscripted message box answers Ok (or Cancel when it has no
// Ok button); an unscripted file dialog is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString text;
        MessageButtons buttons;
        QString title;
        std::optional<MessageAnswer> defaultButton;
    };

    std::deque<MessageAnswer> answers;
    std::deque<std::optional<QString>> files;
    std::vector<Shown> messages;
    std::vector<FileDialogRequest> fileRequests;

    MessageAnswer message(const QString &text, MessageButtons buttons, const QString &title,
                          std::optional<MessageAnswer> defaultButton) override
    {
        messages.push_back({text, buttons, title.isEmpty() ? kProgramTitle : title, defaultButton});
        if (!answers.empty()) {
            MessageAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return (buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel)
                   ? MessageAnswer::Ok
                   : MessageAnswer::Cancel;
    }

    std::optional<QString> openFile(const FileDialogRequest &request) override
    {
        return nextFile(request);
    }

    std::optional<QString> saveFile(const FileDialogRequest &request) override
    {
        return nextFile(request);
    }

    QStringList messageTexts() const
    {
        QStringList out;
        for (const Shown &s : messages)
            out << s.text;
        return out;
    }

private:
    std::optional<QString> nextFile(const FileDialogRequest &request)
    {
        fileRequests.push_back(request);
        if (files.empty())
            return std::nullopt;
        // Taken apart rather than copied whole: GCC 12 sees an optional
        // QString copied out of a deque as maybe uninitialised when it
        // optimises (a false alarm that -Werror turns into a failed build).
        const bool chosen = files.front().has_value();
        const QString name = chosen ? *files.front() : QString();
        files.pop_front();
        if (!chosen)
            return std::nullopt;
        return name;
    }
};

} // namespace kiva::platform
