/*
 * Translates the program's dialog requests into Qt widgets, and Qt's results back into the
 * program's own types. Each call builds a fresh dialog on parent_, blocks in exec() until the user
 * closes it and destroys it before returning. The two file methods share makeDialog() and answer
 * nullopt when the user cancels.
 */
#include "QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kiva::platform {

namespace {

QMessageBox::StandardButton standardButton(MessageAnswer answer)
{
    // Ok leaves the switch, so the return below also serves a value outside the enumeration.
    switch (answer) {
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Ok: break;
    }
    return QMessageBox::Ok;
}

// A label breaks lines only at LF.
QString withLineFeeds(QString text)
{
    // CRLF goes first: "a\r\nb" gets one break, while replacing lone CRs first would give it two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

MessageAnswer QtDialogs::message(const QString &text, MessageButtons buttons,
                                 const QString &title, std::optional<MessageAnswer> defaultButton)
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
                    title.isEmpty() ? kProgramTitle : title, withLineFeeds(text), set, parent_);
    if (defaultButton)
        box.setDefaultButton(standardButton(*defaultButton));
    // File and song names are shown as they are written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Closing the box without a click counts as Qt's escape button: Cancel where present, No for
    // YesNo, Ok when it is alone.
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

// The caller owns the result and must delete it; left to the parent, dialogs would pile up until
// that is destroyed.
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
    // Allows a name that does not exist yet; with AcceptSave, Qt asks before an existing file is
    // replaced.
    d->setFileMode(QFileDialog::AnyFile);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(d->selectedFiles().first());
}

} // namespace kiva::platform
