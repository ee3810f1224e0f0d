#pragma once

#include "appearance/KivaMp3Tree.h"
#include "appearance/SettingsSession.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace kiva {

class ColorPresets;

namespace platform {
class Dialogs;
class SettingsStore;
} // namespace platform


// The settings window: paths, colours, update behaviour. A top-level,
// non-modal window that destroys itself when closed; the next opening makes
// a new one, whose constructor reads the store anew. Its colour tab is a
// view of the presets, which outlive it.
class KivaMP3Settings : public QWidget {
    Q_OBJECT
public:
    KivaMP3Settings(platform::SettingsStore &store, platform::Dialogs &dialogs, SettingsSession &session,
                    ColorPresets &presets, QWidget *parent = nullptr);
    ~KivaMP3Settings() override;

    // Shows the window in front with the focus.
    void present();

    // The update values as loaded, and as saved last.
    uint8_t UpdateMode = 0;
    int16_t UpdateInterval = 0;
    int16_t UpdateIntervalRemind = 0;

    // Outside the tabs.
    QTabWidget *tbOptions = nullptr;
    QLineEdit *FStatus = nullptr;
    QPushButton *BSaveAndClose = nullptr;
    QPushButton *BCancel = nullptr;
    QListWidget *FTest = nullptr;
    QCheckBox *chkTelnetOn = nullptr;

    // Paths.
    QLabel *Label1 = nullptr;
    QLineEdit *FWinampPath = nullptr;
    QPushButton *BBrowseWinamp = nullptr;
    QLabel *Label12 = nullptr;
    QLineEdit *FBGImagePath = nullptr;
    QPushButton *BBrowseBGImage = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *FUserMP3Directory = nullptr;
    QLabel *Label16 = nullptr;
    QPushButton *BAddDir = nullptr;
    QPushButton *BDelDir = nullptr;
    // How the player evens out loudness.
    QLabel *LLoudness = nullptr;
    QComboBox *FLoudness = nullptr;
    QCheckBox *FLevelUntagged = nullptr;

    // Colours.
    QComboBox *LColorType = nullptr;
    QSlider *SliderRed = nullptr;
    QSlider *SliderGreen = nullptr;
    QSlider *SliderBlue = nullptr;
    QLabel *LRed = nullptr;
    QLabel *LGreen = nullptr;
    QLabel *LBlue = nullptr;
    QListWidget *FPresetList = nullptr;
    QLineEdit *FActivePreset = nullptr;
    QLineEdit *FPresetSaveAs = nullptr;
    QPushButton *BPresetLoad = nullptr;
    QPushButton *BPresetSave = nullptr;
    QPushButton *BPresetSaveAs = nullptr;
    QPushButton *BPresetDelete = nullptr;
    QPushButton *BResetPreset = nullptr;
    QCheckBox *LinkSliders = nullptr;
    QCheckBox *FSpaceSkin = nullptr;

    // Update behaviour.
    QLabel *Label11 = nullptr;
    std::array<QRadioButton *, 4> RUpdateMode{}; // RUpdateMode[1..3]
    QLabel *Label13 = nullptr;
    QComboBox *FUpdateInterval = nullptr;
    QComboBox *FUpdateIntervalRemind = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *FLastUpdateCheck = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *FLastUpdateCheckStatus = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *FNextUpdateCheck = nullptr;

    // The directory chooser while it is open.
    KivaMp3Tree *tree() const { return tree_; }

    // The music directory text as it is stored: lines separated by CR LF.
    QString userMP3DirectoryText() const;

private:
    void buildControls();
    QWidget *buildPathsTab();
    QWidget *buildColoursTab();
    QWidget *buildUpdateTab();
    void load();
    void bindPresets();
    // The selected entry of the preset list; -1 for none.
    int selectedPreset() const;
    void BBrowseWinamp_Click();
    void BBrowseBGImage_Click();
    void BAddDir_Click();
    void BSaveAndClose_Click();

    platform::SettingsStore &store_;
    platform::Dialogs &dialogs_;
    SettingsSession &session_;
    ColorPresets &presets_;
    QPointer<KivaMp3Tree> tree_;
};

// The message line's text on a first opening.
inline const QString kFirstSettingsText = QStringLiteral(
    "Einstellungen werden zu ersten Mal aufgerufen. Es werden Default Werte vorgeschlagen!");

} // namespace kiva
