/*
 * Puts the Dialogs interface on Qt's modal boxes, each built on the call with the parent then
 * current.
 */
#pragma once

#include "Dialogs.h"

class QWidget;

namespace kiva::platform {

// QMessageBox and QFileDialog.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    MessageAnswer message(const QString &text, MessageButtons buttons, const QString &title,
                          std::optional<MessageAnswer> defaultButton) override;
    std::optional<QString> openFile(const FileDialogRequest &request) override;
    std::optional<QString> saveFile(const FileDialogRequest &request) override;

private:
    // Not owned; a dialog opened while this is null has no parent window.
    QWidget *parent_;
};

} // namespace kiva::platform
