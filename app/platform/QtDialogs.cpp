#include "QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kiva::platform {

MessageAnswer QtDialogs::message(const QString &text, MessageButtons buttons,
                                 const QString &title)
{
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok: set = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(buttons == MessageButtons::Ok ? QMessageBox::Information
                                                  : QMessageBox::Question,
                    title.isEmpty() ? kProgramTitle : title, text, set, parent_);
    // File and song names are shown as they are written, never as markup.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

static QFileDialog *makeDialog(QWidget *parent, const FileDialogRequest &r)
{
    auto *d = new QFileDialog(parent, r.title, r.startDirectory, r.filter);
    d->setDefaultSuffix(r.defaultSuffix);
    if (!r.initialFile.isEmpty())
        d->selectFile(r.initialFile);
    return d;
}

std::optional<QString> QtDialogs::openFile(const FileDialogRequest &request)
{
    std::unique_ptr<QFileDialog> d(makeDialog(parent_, request));
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(d->selectedFiles().first());
}

std::optional<QString> QtDialogs::saveFile(const FileDialogRequest &request)
{
    std::unique_ptr<QFileDialog> d(makeDialog(parent_, request));
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(d->selectedFiles().first());
}

} // namespace kiva::platform
