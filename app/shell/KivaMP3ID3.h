#pragma once

#include "reports/SongTag.h"

#include <QString>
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

// The ID3 window: a song's path and size and the fields of its ID3v2 tag,
// which it writes back on BtnSave.
class KivaMP3ID3 : public QWidget {
    Q_OBJECT
public:
    explicit KivaMP3ID3(platform::Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the song at path: its path, its size and its tag.
    void showSong(const QString &path);
    const QString &songPath() const { return path_; }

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

private:
    void BtnSave_Click();

    platform::Dialogs &dialogs_;
    QString path_;
};

} // namespace kiva
