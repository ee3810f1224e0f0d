/*
 * Shows the ID3 tag of one MP3 file in an editable form and writes changes back on a worker
 * thread. showSong reads the file, fills the fields and keeps what they then hold in shown_;
 * saving compares the fields with that baseline and starts a write only when they differ. The
 * worker hands its result back through the event loop to saved, which closes the window, moves on
 * to a song asked for meanwhile, or reports the error. While saving_ is set, editing, closing and
 * switching songs are all held back.
 */
#include "KivaMP3ID3.h"

#include "appearance/AccessibleNames.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace kiva {

namespace {

QLineEdit *makeField(const char *name, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// The text must end in a one-character colon, since the last character is dropped for the
// accessible name: "Pfad:" gives "Pfad".
QLabel *makeLabel(const QString &name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text.chopped(1)); // without the colon
    return l;
}

QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Qt::Window makes this a separate top-level window even with a parent, which still owns it.
KivaMP3ID3::KivaMP3ID3(platform::Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("KivaMP3ID3"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player! ID3"));
    // An accepted close deletes the object, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    // The path and size describe the file; only the tag is edited.
    FileName = makeField("FileName", this);
    FileName->setReadOnly(true);
    LabelFileName = makeLabel(QStringLiteral("LabelFileName"), QStringLiteral("Pfad:"), FileName, this);
    FileSize = makeField("FileSize", this);
    FileSize->setReadOnly(true);
    LabelFileSize = makeLabel(QStringLiteral("LabelFileSize"), QStringLiteral("Dateigröße:"), FileSize, this);

    Frame1 = new QGroupBox(QStringLiteral("ID3 V2 Tag"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ID3V2Nr = makeField("ID3V2Nr", Frame1);
    ID3V2Title = makeField("ID3V2Title", Frame1);
    ID3V2Artist = makeField("ID3V2Artist", Frame1);
    ID3V2Album = makeField("ID3V2Album", Frame1);
    ID3V2Category = new QComboBox(Frame1);
    ID3V2Category->setObjectName(QStringLiteral("ID3V2Category"));
    // Any genre may be typed; the list offers the usual ones.
    ID3V2Category->setEditable(true);
    // A genre typed and confirmed with Enter stays in the edit field and is not added to the list.
    ID3V2Category->setInsertPolicy(QComboBox::NoInsert);
    ID3V2Category->addItem(QString());
    ID3V2Category->addItems(genreNames());
    ID3V2Year = makeField("ID3V2Year", Frame1);
    ID3V2Comment = new QPlainTextEdit(Frame1);
    ID3V2Comment->setObjectName(QStringLiteral("ID3V2Comment"));
    ID3V2Comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ID3V2Comment->setTabChangesFocus(true);

    // Entry 0 is a placeholder so that the index matches LabelsID3: i = 2 makes "LabelsID3(2)"
    // with the caption "Songtitel:" for ID3V2Title.
    const std::array<std::pair<const char16_t *, QWidget *>, 8> tagFields{{
        {nullptr, nullptr},
        {u"Lied Nr.:", ID3V2Nr},
        {u"Songtitel:", ID3V2Title},
        {u"Artist:", ID3V2Artist},
        {u"Album:", ID3V2Album},
        {u"Kategorie:", ID3V2Category},
        {u"Jahr:", ID3V2Year},
        {u"Kommentar:", ID3V2Comment},
    }};
    auto *tagForm = new QFormLayout(Frame1);
    for (size_t i = 1; i < tagFields.size(); ++i) {
        const auto &[caption, field] = tagFields[i];
        LabelsID3[i] = makeLabel(QStringLiteral("LabelsID3(%1)").arg(i), QString::fromUtf16(caption),
                                 field, Frame1);
        tagForm->addRow(LabelsID3[i], field);
    }

    BtnCancel = makeButton("BtnCancel", QStringLiteral("Schliessen"), this);
    BtnSave = makeButton("BtnSave", QStringLiteral("Speichern und Schliessen"), this);

    auto *fileForm = new QFormLayout;
    fileForm->addRow(LabelFileName, FileName);
    fileForm->addRow(LabelFileSize, FileSize);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnSave);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileForm);
    layout->addWidget(Frame1, 1);
    layout->addLayout(buttons);
    resize(480, 460);
    nameControls(this);

    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnSave, &QPushButton::clicked, this, &KivaMP3ID3::BtnSave_Click);
    saver_.setMaxThreadCount(1);
}

// A save that runs ends before the window goes: the file is then either
// replaced or as it was.
KivaMP3ID3::~KivaMP3ID3()
{
    // The running task uses this object, so it must end before the members are destroyed.
    saver_.waitForDone();
}

void KivaMP3ID3::showSong(const QString &path)
{
    if (saving_) {
        // Only the latest request is kept: asking for B and then C during one save leads to C.
        nextPath_ = path;
        return;
    }
    path_ = path;
    FileName->setText(path);
    const SongTagRead read = readSongTag(path);
    // A negative size leaves the field empty, while an empty file shows "0 Bytes".
    FileSize->setText(read.fileSize < 0 ? QString() : QStringLiteral("%1 Bytes").arg(read.fileSize));
    setFields(read.tag);
    // Taken from the widgets and not from read.tag, because the comment box normalises line ends;
    // otherwise an untouched tag could count as changed.
    shown_ = fields();
    BtnSave->setEnabled(read.error.isEmpty());
    if (!read.error.isEmpty())
        dialogs_.message(read.error);
}

SongTag KivaMP3ID3::fields() const
{
    // The values are passed by position, so their order must match SongTag.
    return {ID3V2Nr->text(),        ID3V2Title->text(), ID3V2Artist->text(),
            ID3V2Album->text(),     ID3V2Category->currentText(), ID3V2Year->text(),
            ID3V2Comment->toPlainText()};
}

void KivaMP3ID3::setFields(const SongTag &tag)
{
    ID3V2Nr->setText(tag.track);
    ID3V2Title->setText(tag.title);
    ID3V2Artist->setText(tag.artist);
    ID3V2Album->setText(tag.album);
    ID3V2Category->setCurrentText(tag.genre);
    ID3V2Year->setText(tag.year);
    ID3V2Comment->setPlainText(tag.comment);
}

void KivaMP3ID3::BtnSave_Click()
{
    if (saving_)
        return;
    const SongTag edited = fields();
    if (edited == shown_) {
        close(); // nothing to write, and nothing is
        return;
    }
    setBusy(true);
    // The task works on copies of the path and both tags, as widgets may only be used in the
    // window's own thread.
    saver_.start([this, path = path_, edited, shown = shown_] {
        const QString error = writeSongTag(path, edited, shown);
        // The queued call makes saved run in the window's thread.
        QMetaObject::invokeMethod(this, [this, error] { saved(error); }, Qt::QueuedConnection);
    });
}

void KivaMP3ID3::saved(const QString &error)
{
    // This has to come first: while saving_ is set, close would be ignored and showSong would only
    // store the path again.
    setBusy(false);
    // The waiting path is cleared on failure too, so that no other song replaces the user's input.
    const QString next = std::exchange(nextPath_, QString());
    if (!error.isEmpty()) {
        // The window stays open with the user's input.
        dialogs_.message(error);
        return;
    }
    shown_ = fields();
    if (!next.isEmpty() && next != path_)
        showSong(next);
    else
        close();
}

void KivaMP3ID3::setBusy(bool busy)
{
    saving_ = busy;
    // With the fields locked, saved can take their contents as the new baseline, since they still
    // equal what was written.
    Frame1->setEnabled(!busy);
    BtnSave->setEnabled(!busy);
    BtnCancel->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void KivaMP3ID3::closeEvent(QCloseEvent *event)
{
    // Closing waits for the save, whose outcome the window still has to tell.
    if (saving_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace kiva
