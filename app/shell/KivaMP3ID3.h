#pragma once

#include "reports/SongTag.h"

#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kiva {

namespace platform { class Dialogs; }

// The ID3 window: a song's path and size and the fields of its tag, which
// it writes back on BtnSave. Saving runs beside the window, which waits for
// it: a large file takes a while to write anew, and the player goes on
// meanwhile.
class KivaMP3ID3 : public QWidget {
    Q_OBJECT
public:
    explicit KivaMP3ID3(platform::Dialogs &dialogs, QWidget *parent = nullptr);
    ~KivaMP3ID3() override;

    // Shows the song at path: its path, its size and its tag. While a save
    // runs, the song follows once it has ended.
    void showSong(const QString &path);
    const QString &songPath() const { return path_; }
    bool isSaving() const { return saving_; }

    // The fields as they stand, and filling them.
    SongTag fields() const;
    void setFields(const SongTag &tag);

    QLabel *LabelFileName = nullptr;
    QLineEdit *FileName = nullptr;
    QLabel *LabelFileSize = nullptr;
    QLineEdit *FileSize = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QLabel *, 8> LabelsID3{}; // LabelsID3[1..7]
    QLineEdit *ID3V2Nr = nullptr;
    QLineEdit *ID3V2Title = nullptr;
    QLineEdit *ID3V2Artist = nullptr;
    QLineEdit *ID3V2Album = nullptr;
    QComboBox *ID3V2Category = nullptr;
    QLineEdit *ID3V2Year = nullptr;
    QPlainTextEdit *ID3V2Comment = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnSave = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BtnSave_Click();
    void saved(const QString &error);
    void setBusy(bool busy);

    platform::Dialogs &dialogs_;
    QString path_;
    // The fields as the window filled them, so that only what the user
    // changed is written.
    SongTag shown_;
    bool saving_ = false;
    QString nextPath_;
    QThreadPool saver_;
};

} // namespace kiva
