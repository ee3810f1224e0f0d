#pragma once

#include <QString>
#include <optional>

namespace kiva::platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// What a file open or save dialog is asked to show.
struct FileDialogRequest {
    QString title;
    QString filter;          // Qt filter text, e.g. "Playlisten (*.txt)"
    QString defaultSuffix;   // without the dot
    QString startDirectory;
    QString initialFile;
};

// Message boxes and the file dialogs. An empty title means the program's title.
// CR alone separates lines in a message text, as CR LF and LF do.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // defaultButton: the answer Enter gives; nullopt leaves the first button.
    virtual MessageAnswer message(const QString &text,
                                  MessageButtons buttons = MessageButtons::Ok,
                                  const QString &title = {},
                                  std::optional<MessageAnswer> defaultButton = std::nullopt) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> openFile(const FileDialogRequest &request) = 0;
    // Asks before an existing file is replaced; nullopt when cancelled.
    virtual std::optional<QString> saveFile(const FileDialogRequest &request) = 0;
};

// The title message boxes carry when they have none of their own.
inline const QString kProgramTitle = QStringLiteral("KivaMP3Player");

} // namespace kiva::platform
