/*
 * Builds the settings window and carries values between its controls, the store and the running
 * program. The constructor creates the controls, names them, fills them from the store and last
 * connects the colour page to ColorPresets, which outlives the window. The colour page works at
 * once: sliders and preset buttons call ColorPresets, and its signals bring back what to show. The
 * other pages wait for the save button, which checks the paths, writes the values in one step and
 * then hands them to the session. A background picture picked with the browse button is previewed
 * before that.
 */
#include "KivaMP3Settings.h"

#include "appearance/AccessibleNames.h"
#include "appearance/ColorPresets.h"
#include "appearance/KivaMp3Tree.h"
#include "appearance/LineViews.h"
#include "appearance/PictureBackdrop.h"
#include "appearance/SettingsValues.h"
#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace kiva {

namespace {

const QString kNotSet = QString::fromLatin1(keys::kNotSet);
const QString kNothing = QString::fromLatin1(keys::kNoCheck);

template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    return named(new QLabel(text, parent), name);
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    return named(new QPushButton(text, parent), name);
}

QComboBox *intervalBox(const QString &name, const QStringList &texts, QWidget *parent)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    // Typed text is taken as it is; it does not become an entry of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(texts);
    return box;
}

// Only a file counts: a directory is no player and no picture.
bool fileExists(const QString &path)
{
    // isFile() follows a symbolic link, so a link to a file counts and a link to a directory does
    // not.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Why a background picture would not show, for the window's status line;
// empty when it shows.
QString pictureRefusal(const QString &path)
{
    const QString problem = pictureProblem(path);
    return problem.isEmpty() ? QString()
                             : QStringLiteral("Hintergrundbild kann nicht angezeigt werden: ") + problem
                                   + QLatin1Char('!');
}

// A stored number that does not convert reads as a value without a text
// here; the window must still open.
template <typename Read>
auto readOr(Read read, decltype(read()) fallback, bool &known)
{
    try {
        // The flag tells a stored zero from the fallback zero, which the returned value alone
        // cannot; load() shows "Fehler" for an interval that was not readable.
        known = true;
        return read();
    } catch (const platform::SettingsError &) {
        known = false;
        return fallback;
    }
}

} // namespace

KivaMP3Settings::KivaMP3Settings(platform::SettingsStore &store, platform::Dialogs &dialogs,
                                 SettingsSession &session, ColorPresets &presets, QWidget *parent)
    : QWidget(parent, Qt::Window), store_(store), dialogs_(dialogs), session_(session), presets_(presets)
{
    setObjectName(QStringLiteral("KivaMP3Settings"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player! - Einstellungen"));
    // Closing deletes the window, so a new one reads the store afresh, and code that may run after
    // a close has to check that the window still exists, as BSaveAndClose_Click does.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters. The name list copies the control pointers, so the controls must exist;
    // load() sets its texts after the labels have their descriptions; and the presets are
    // connected last, once the sliders have their start values, since a move of a connected slider
    // edits the active preset.
    buildControls();
    nameControls(this, {
        {FWinampPath, QStringLiteral("Vollständiger Pfad zu \"Winamp.exe\"")},
        {FBGImagePath, QStringLiteral("Player Hintergrundbild")},
        {FUserMP3Directory, QStringLiteral("Standard MP3 Verzeichnisse")},
        {FLoudness, QStringLiteral("Lautstärke angleichen")},
        {LColorType, QStringLiteral("Einstellungen für")},
        {SliderRed, QStringLiteral("Rot")},
        {SliderGreen, QStringLiteral("Grün")},
        {SliderBlue, QStringLiteral("Blau")},
        {FActivePreset, QStringLiteral("Aktives Preset")},
        {FPresetList, QStringLiteral("Vorhandene Presets")},
        {FPresetSaveAs, QStringLiteral("Name des neuen Presets")},
        {FUpdateInterval, QStringLiteral("Automatischer Verbindungsversuch alle")},
        {FUpdateIntervalRemind, QStringLiteral("Intervall der Aufforderung zum Update")},
        {FStatus, QStringLiteral("Status")},
        {FTest, QStringLiteral("Test")},
        // Read out by what they are; what they show is their description.
        {FLastUpdateCheck, QStringLiteral("Letzte erfolgreiche Überprüfung auf neue Version")},
        {FLastUpdateCheckStatus, QStringLiteral("Letzter Status")},
        {FNextUpdateCheck, QStringLiteral("Nächste geplante Überprüfung auf neue Version")},
    });
    load();
    bindPresets();
}

KivaMP3Settings::~KivaMP3Settings() = default;

void KivaMP3Settings::present()
{
    // show() does nothing for a window that is open already; raise() and activateWindow() bring it
    // to the front and give it the keyboard.
    show();
    raise();
    activateWindow();
}

QString KivaMP3Settings::userMP3DirectoryText() const
{
    // Line by line as typed: toPlainText() would turn a no-break space in a
    // folder's name into a blank.
    QStringList lines;
    for (QTextBlock b = FUserMP3Directory->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return DirectoryStoredText(lines.join(QLatin1Char('\n')));
}

void KivaMP3Settings::buildControls()
{
    tbOptions = named(new QTabWidget(this), QStringLiteral("tbOptions"));
    tbOptions->addTab(buildPathsTab(), QStringLiteral(" General Settings"));
    tbOptions->addTab(buildColoursTab(), QStringLiteral("&Programm Oberfläche"));
    tbOptions->addTab(buildUpdateTab(), QStringLiteral("Update Options"));

    // A single & marks the shortcut letter and && shows as one ampersand: the button reads
    // "Speichern & Schliessen" and answers to Alt+S.
    BSaveAndClose = button(QStringLiteral("BSaveAndClose"), QStringLiteral("&Speichern && Schliessen"), this);
    BCancel = button(QStringLiteral("BCancel"), QStringLiteral("&Abbrechen"), this);
    FStatus = named(new QLineEdit(this), QStringLiteral("FStatus"));
    FStatus->setFrame(false);
    FStatus->setReadOnly(true);
    FStatus->setFocusPolicy(Qt::NoFocus);

    // Diagnostic list of the colour editor; the user never sees it.
    FTest = named(new QListWidget(this), QStringLiteral("FTest"));
    // A child widget without a place in the layout would otherwise appear at the window's top left
    // corner as soon as the window is shown.
    FTest->hide();
    chkTelnetOn = named(new QCheckBox(QStringLiteral("Enable Telnet Control"), this),
                        QStringLiteral("chkTelnetOn"));
    chkTelnetOn->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BSaveAndClose);
    buttons->addWidget(BCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbOptions, 1);
    layout->addLayout(buttons);
    layout->addWidget(FStatus);

    // The designed client area: 9960 x 6045 twips.
    const double pixelsPerTwip = logicalDpiX() / 1440.0;
    // A twip is 1/1440 inch. At 96 dots per inch a pixel is 15 twips, which gives 664 x 403
    // pixels; a higher resolution enlarges the window in step.
    resize(qRound(9960 * pixelsPerTwip), qRound(6045 * pixelsPerTwip));

    // Connected after the tabs are built, because the browse and add buttons are created there.
    connect(BSaveAndClose, &QPushButton::clicked, this, &KivaMP3Settings::BSaveAndClose_Click);
    connect(BCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(BBrowseWinamp, &QPushButton::clicked, this, &KivaMP3Settings::BBrowseWinamp_Click);
    connect(BBrowseBGImage, &QPushButton::clicked, this, &KivaMP3Settings::BBrowseBGImage_Click);
    connect(BAddDir, &QPushButton::clicked, this, &KivaMP3Settings::BAddDir_Click);
}

QWidget *KivaMP3Settings::buildPathsTab()
{
    auto *tab = new QWidget;
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Vollständiger Pfad zu \"Winamp.exe\":"), tab);
    FWinampPath = named(new QLineEdit(tab), QStringLiteral("FWinampPath"));
    BBrowseWinamp = button(QStringLiteral("BBrowseWinamp"), QStringLiteral("Durchsuchen..."), tab);
    Label12 = label(QStringLiteral("Label12"), QStringLiteral("Player Hintergrundbild:"), tab);
    FBGImagePath = named(new QLineEdit(tab), QStringLiteral("FBGImagePath"));
    BBrowseBGImage = button(QStringLiteral("BBrowseBGImage"), QStringLiteral("Durchsuchen..."), tab);
    Label14 = label(QStringLiteral("Label14"), QStringLiteral("(Optimale Größe 680 x 536 Pixel)"), tab);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Standard MP3 Verzeichnisse:"), tab);
    FUserMP3Directory = named(new QPlainTextEdit(tab), QStringLiteral("FUserMP3Directory"));
    // One line is one directory; a wrapped long path would look like two.
    FUserMP3Directory->setLineWrapMode(QPlainTextEdit::NoWrap);
    FUserMP3Directory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FUserMP3Directory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of putting a tab character into a path.
    FUserMP3Directory->setTabChangesFocus(true);
    Label16 = label(QStringLiteral("Label16"), QStringLiteral("(mehrere Pfade in Zeilen trennen)"), tab);
    BAddDir = button(QStringLiteral("BAddDir"), QStringLiteral("hinzufügen..."), tab);
    BDelDir = button(QStringLiteral("BDelDir"), QStringLiteral("entfernen..."), tab);
    LLoudness = label(QStringLiteral("LLoudness"), QStringLiteral("Lautstärke angleichen:"), tab);
    FLoudness = named(new QComboBox(tab), QStringLiteral("FLoudness"));
    // The position in this list is the loudness mode's number: load() sets the index from the mode
    // and saving turns the index back into a mode, so LoudnessTexts() has to keep the order of
    // platform::LoudnessMode.
    FLoudness->addItems(LoudnessTexts());
    LLoudness->setBuddy(FLoudness);
    FLevelUntagged = named(new QCheckBox(QStringLiteral("Titel ohne ReplayGain-Tags beim Abspielen angleichen"), tab),
                           QStringLiteral("FLevelUntagged"));
    auto *loudness = new QHBoxLayout;
    loudness->addWidget(LLoudness);
    loudness->addWidget(FLoudness);
    loudness->addWidget(FLevelUntagged);
    loudness->addStretch(1);

    auto *grid = new QGridLayout(tab);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(FWinampPath, 1, 0);
    grid->addWidget(BBrowseWinamp, 1, 1);
    grid->addWidget(Label12, 2, 0, 1, 2);
    grid->addWidget(FBGImagePath, 3, 0);
    grid->addWidget(BBrowseBGImage, 3, 1);
    grid->addWidget(Label14, 4, 0, 1, 2);
    grid->addWidget(Label2, 5, 0, 1, 2);
    // The box spans rows 6 to 8. Row 8 alone takes the spare height, so the box grows while the
    // two buttons stay beside its top.
    grid->addWidget(FUserMP3Directory, 6, 0, 3, 1);
    grid->addWidget(BAddDir, 6, 1);
    grid->addWidget(BDelDir, 7, 1);
    grid->addWidget(Label16, 9, 0, 1, 2);
    grid->addLayout(loudness, 10, 0, 1, 2);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(0, 1);
    return tab;
}

QWidget *KivaMP3Settings::buildColoursTab()
{
    auto *tab = new QWidget;
    LColorType = named(new QComboBox(tab), QStringLiteral("LColorType"));
    LColorType->setEditable(true);
    LColorType->setInsertPolicy(QComboBox::NoInsert);
    // ColorPresets finds a role by this text, not by its position, so each entry must equal the
    // role's display name exactly; an entry that differs would bring up an error message instead
    // of changing a colour.
    LColorType->addItems({QStringLiteral("Text"), QStringLiteral("Hintergrund"), QStringLiteral("Feld Text"),
                          QStringLiteral("Feld Hintergrund"), QStringLiteral("Button Text"),
                          QStringLiteral("Button Hintergrund"), QStringLiteral("Display Text hell"),
                          QStringLiteral("Display Text dunkel"), QStringLiteral("Display Hintergrund")});
    LColorType->setCurrentIndex(0);

    auto *editor = new QGridLayout;
    editor->addWidget(new QLabel(QStringLiteral("Einstellungen für:"), tab), 0, 0);
    editor->addWidget(LColorType, 0, 1, 1, 2);
    // Builds one row and returns its slider; the value label goes back through the reference. The
    // layout and the tab are captured as references to locals, so the lambda must not outlive this
    // method.
    const auto slider = [&](const QString &name, const QString &valueName, const QString &caption, int row,
                            QLabel *&value) {
        auto *s = named(new QSlider(Qt::Horizontal, tab), name);
        // The range has to come first: a new slider ends at 99 and would cut the 128 down to that.
        s->setRange(0, 255);
        s->setValue(128);
        value = label(valueName, QStringLiteral("128"), tab);
        // Room for four digits keeps the column width steady, so the slider does not change its
        // length under the mouse when the value goes from 99 to 100.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        editor->addWidget(new QLabel(caption, tab), row, 0);
        editor->addWidget(s, row, 1);
        editor->addWidget(value, row, 2);
        return s;
    };
    SliderRed = slider(QStringLiteral("SliderRed"), QStringLiteral("LRed"), QStringLiteral("Rot:"), 1, LRed);
    SliderGreen = slider(QStringLiteral("SliderGreen"), QStringLiteral("LGreen"), QStringLiteral("Grün:"), 2, LGreen);
    SliderBlue = slider(QStringLiteral("SliderBlue"), QStringLiteral("LBlue"), QStringLiteral("Blau:"), 3, LBlue);
    BResetPreset = button(QStringLiteral("BResetPreset"), QStringLiteral("Preset zurücksetzen"), tab);
    LinkSliders = named(new QCheckBox(QStringLiteral("Link Sliders"), tab), QStringLiteral("LinkSliders"));
    FSpaceSkin = named(new QCheckBox(QStringLiteral("Space Skin"), tab), QStringLiteral("FSpaceSkin"));
    editor->addWidget(LinkSliders, 4, 1);
    editor->addWidget(FSpaceSkin, 5, 1);
    editor->addWidget(BResetPreset, 6, 1);
    editor->setRowStretch(7, 1);
    editor->setColumnStretch(1, 1);

    FActivePreset = named(new QLineEdit(tab), QStringLiteral("FActivePreset"));
    // The text is not just shown: "Preset speichern" stores the preset under it, so it changes
    // through ColorPresets and not by typing.
    FActivePreset->setReadOnly(true);
    FPresetList = named(new QListWidget(tab), QStringLiteral("FPresetList"));
    FPresetList->setSelectionMode(QAbstractItemView::SingleSelection);
    FPresetSaveAs = named(new QLineEdit(tab), QStringLiteral("FPresetSaveAs"));
    BPresetLoad = button(QStringLiteral("BPresetLoad"), QStringLiteral("Preset laden"), tab);
    BPresetSave = button(QStringLiteral("BPresetSave"), QStringLiteral("Preset speichern"), tab);
    BPresetSaveAs = button(QStringLiteral("BPresetSaveAs"), QStringLiteral("Preset speichern unter..."), tab);
    BPresetDelete = button(QStringLiteral("BPresetDelete"), QStringLiteral("Preset löschen"), tab);

    auto *presets = new QGridLayout;
    presets->addWidget(new QLabel(QStringLiteral("Aktives Preset:"), tab), 0, 0, 1, 2);
    presets->addWidget(FActivePreset, 1, 0, 1, 2);
    presets->addWidget(new QLabel(QStringLiteral("Vorhandene Presets:"), tab), 2, 0, 1, 2);
    presets->addWidget(FPresetList, 3, 0, 1, 2);
    presets->addWidget(BPresetLoad, 4, 0);
    presets->addWidget(BPresetDelete, 4, 1);
    presets->addWidget(BPresetSave, 5, 0, 1, 2);
    presets->addWidget(FPresetSaveAs, 6, 0);
    presets->addWidget(BPresetSaveAs, 6, 1);
    presets->setRowStretch(3, 1);

    auto *layout = new QHBoxLayout(tab);
    layout->addLayout(editor, 3);
    layout->addLayout(presets, 2);
    return tab;
}

QWidget *KivaMP3Settings::buildUpdateTab()
{
    auto *tab = new QWidget;
    Label11 = label(QStringLiteral("Label11"), QStringLiteral("Update Verhalten:"), tab);
    // Entry 0 is left empty so that captions, buttons and object names count from 1 alike.
    const QString captions[] = {
        {},
        QStringLiteral("Automatisches Prüfen auf neue Version, wenn online (max. eine erfolgreiche Prüfung täglich)"),
        QStringLiteral("Aufforderung zum Update alle"),
        QStringLiteral("keine Auforderung zum Update"),
    };
    // The three buttons share the tab as parent, which makes them exclude one another; the
    // separate layouts they are put into do not change that.
    for (int i = 1; i <= 3; ++i)
        RUpdateMode[size_t(i)] = named(new QRadioButton(captions[i], tab), QStringLiteral("RUpdateMode(%1)").arg(i));
    Label13 = label(QStringLiteral("Label13"), QStringLiteral("Automatischer Verbindungsversuch alle"), tab);
    FUpdateInterval = intervalBox(QStringLiteral("FUpdateInterval"), IntervalTexts(), tab);
    FUpdateIntervalRemind = intervalBox(QStringLiteral("FUpdateIntervalRemind"), RemindTexts(), tab);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("Letzte erfolgreiche Überprüfung auf neue Version:"), tab);
    FLastUpdateCheck = label(QStringLiteral("FLastUpdateCheck"), kNothing, tab);
    Label15 = label(QStringLiteral("Label15"), QStringLiteral("Letzter Status:"), tab);
    FLastUpdateCheckStatus = label(QStringLiteral("FLastUpdateCheckStatus"), kNothing, tab);
    // The stored status quotes the update server.
    FLastUpdateCheckStatus->setTextFormat(Qt::PlainText);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("Nächste geplante Überprüfung auf neue Version:"), tab);
    FNextUpdateCheck = label(QStringLiteral("FNextUpdateCheck"), kNothing, tab);

    auto *interval = new QHBoxLayout;
    interval->addSpacing(24);
    interval->addWidget(Label13);
    interval->addWidget(FUpdateInterval);
    interval->addStretch(1);
    auto *remind = new QHBoxLayout;
    remind->addWidget(RUpdateMode[2]);
    remind->addWidget(FUpdateIntervalRemind);
    remind->addStretch(1);
    auto *checks = new QGridLayout;
    checks->addWidget(Label3, 0, 0);
    checks->addWidget(FLastUpdateCheck, 0, 1);
    checks->addWidget(Label15, 1, 0);
    checks->addWidget(FLastUpdateCheckStatus, 1, 1);
    checks->addWidget(Label4, 2, 0);
    checks->addWidget(FNextUpdateCheck, 2, 1);
    checks->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(Label11);
    layout->addWidget(RUpdateMode[1]);
    layout->addLayout(interval);
    layout->addLayout(remind);
    layout->addWidget(RUpdateMode[3]);
    layout->addSpacing(12);
    layout->addLayout(checks);
    layout->addStretch(1);
    return tab;
}

void KivaMP3Settings::load()
{
    const QString player = store_.get(keys::WinampPath);
    const QString picture = store_.get(keys::BGImagePath);
    const QString directories = store_.get(keys::UserMP3Directory);
    FBGImagePath->setText(picture);

    // A path never stored reads as kNotSet. The suggestion goes into the box and not into the
    // store, so leaving with the cancel button keeps the setting unset and the hint appears again
    // in the next window.
    if (player != kNotSet) {
        FWinampPath->setText(player);
    } else {
        FWinampPath->setText(platform::defaultPlayerPath());
        FStatus->setText(kFirstSettingsText);
    }
    // Checked apart from the player path, so either missing value alone brings up the first-time
    // text.
    if (directories != kNotSet) {
        FUserMP3Directory->setPlainText(DirectoryBoxText(directories));
    } else {
        FUserMP3Directory->setPlainText(platform::defaultMusicDirectory());
        FStatus->setText(kFirstSettingsText);
    }

    const platform::Loudness loudness =
        StoredLoudness(store_.get(keys::LevelLoudness), store_.get(keys::LevelUntaggedSongs));
    FLoudness->setCurrentIndex(int(loudness.mode));
    FLevelUntagged->setChecked(loudness.levelUntagged);

    // showText rather than setText, because nameControls has copied the labels' first text into
    // their descriptions; the description is what a screen reader gets as the content and must
    // follow the new text.
    showText(FLastUpdateCheck, FormatCheckTime(store_.get(keys::LastUpdateCheck)));
    showText(FNextUpdateCheck, FormatCheckTime(store_.get(keys::NextUpdateCheck)));
    showText(FLastUpdateCheckStatus, store_.get(keys::LastUpdateCheckStatus));

    bool modeKnown = false, intervalKnown = false, remindKnown = false;
    // An unreadable mode counts as 0 and goes through UpdateOptionForMode like a stored 0, so an
    // option is chosen either way; unlike the intervals it shows no "Fehler".
    UpdateMode = readOr([&] { return store_.getByte(keys::UpdateMode); },
                        uint8_t(0), modeKnown);
    UpdateInterval = readOr([&] { return store_.getInt16(keys::UpdateInterval); },
                            int16_t(0), intervalKnown);
    UpdateIntervalRemind = readOr(
        [&] { return store_.getInt16(keys::UpdateIntervalRemind); }, int16_t(0),
        remindKnown);
    // The option number must be 1 to 3, since buttons are built for those alone.
    RUpdateMode[size_t(UpdateOptionForMode(UpdateMode))]->setChecked(true);
    const QString noText = QStringLiteral("Fehler");
    // The boxes are editable, so a text outside their list can be shown. Saving converts whatever
    // stands there at that time.
    FUpdateInterval->setCurrentText(intervalKnown ? IntervalText(UpdateInterval) : noText);
    FUpdateIntervalRemind->setCurrentText(remindKnown ? RemindText(UpdateIntervalRemind) : noText);
}

int KivaMP3Settings::selectedPreset() const
{
    const QList<QListWidgetItem *> selected = FPresetList->selectedItems();
    // The -1 is passed on as it is: loadEntry and deleteEntry answer it with a request to choose a
    // preset.
    return selected.isEmpty() ? -1 : FPresetList->row(selected.first());
}

void KivaMP3Settings::bindPresets()
{
    ColorPresets &p = presets_;
    // The connections have a control or the window as receiver, so they end when that is deleted;
    // ColorPresets goes on, and its later signals find no dead control.
    connect(&p, &ColorPresets::activePresetShown, FActivePreset, &QLineEdit::setText);
    connect(&p, &ColorPresets::statusShown, FStatus, &QLineEdit::setText);
    connect(&p, &ColorPresets::colorValuesShown, FTest, [this](const QStringList &lines) {
        FTest->clear();
        FTest->addItems(lines);
    });
    connect(&p, &ColorPresets::presetListFilled, FPresetList, [this] {
        FPresetList->clear();
        FPresetList->addItems(presets_.presetListItems);
        FPresetList->setCurrentRow(presets_.selectedEntry);
    });
    // Pairs in the order red, green, blue: the index is cast to ColorPresets::Component below and
    // matches the arguments of slidersSet. The slidersSet slot copies the array, since it ends
    // with this method.
    const std::array<std::pair<QSlider *, QLabel *>, 3> sliders{
        {{SliderRed, LRed}, {SliderGreen, LGreen}, {SliderBlue, LBlue}}};
    connect(&p, &ColorPresets::slidersSet, this, [sliders](int red, int green, int blue) {
        const int values[3] = {red, green, blue};
        for (size_t i = 0; i < sliders.size(); ++i) {
            // Shown, not edited: the fields keep their texts.
            const QSignalBlocker quiet(sliders[i].first);
            sliders[i].first->setValue(values[i]);
            // With the signal blocked, valueChanged does not update the label, so it is set by
            // hand.
            sliders[i].second->setText(QString::number(sliders[i].first->value()));
        }
    });
    for (size_t i = 0; i < sliders.size(); ++i) {
        const auto component = ColorPresets::Component(i);
        QLabel *value = sliders[i].second;
        // Meant for the user's moves, as the slidersSet slot blocks the signal. Without that,
        // loading a preset would write slider values back into the fields and apply the role
        // again: a stored "007" would become "7".
        connect(sliders[i].first, &QSlider::valueChanged, this, [this, component, value](int v) {
            value->setText(QString::number(v));
            presets_.ColorChangeValue(LColorType->currentText(), component, v);
        });
    }
    connect(LColorType, &QComboBox::textActivated, this, [this](const QString &role) { presets_.ActualizeSliders(role); });
    connect(BPresetLoad, &QPushButton::clicked, this,
            [this] { presets_.loadEntry(selectedPreset(), QStringLiteral("LoadPresetClick")); });
    connect(FPresetList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        presets_.loadEntry(FPresetList->row(item), QStringLiteral("ListDblClick"));
    });
    connect(BPresetSave, &QPushButton::clicked, this, [this] { presets_.saveActive(FActivePreset->text()); });
    connect(BPresetSaveAs, &QPushButton::clicked, this, [this] {
        // The name is cleared only after it was stored; after a refusal it stays for correction.
        if (presets_.saveAs(FPresetSaveAs->text()))
            FPresetSaveAs->clear();
    });
    connect(BPresetDelete, &QPushButton::clicked, this, [this] { presets_.deleteEntry(selectedPreset()); });

    // What the presets hold now: the name box shows the active preset's
    // name, so that "Preset speichern" keeps it, and the sliders show the
    // role in the box.
    FActivePreset->setText(p.ActivePresetName);
    // Signals sent before the window existed were missed, so the diagnostic lines are fetched
    // directly; the two calls below work through the signals connected above and must follow them.
    FTest->addItems(p.colorValueLines());
    p.FillPresetList();
    p.ActualizeSliders(LColorType->currentText());
}

void KivaMP3Settings::BBrowseWinamp_Click()
{
    platform::FileDialogRequest request;
    request.initialFile = FWinampPath->text();
    // A cancelled dialog returns no file, and the path in the box stays. Nothing is checked yet;
    // that happens at saving.
    if (const auto file = dialogs_.openFile(request))
        FWinampPath->setText(*file);
}

void KivaMP3Settings::BBrowseBGImage_Click()
{
    platform::FileDialogRequest request;
    request.initialFile = FBGImagePath->text();
    if (const auto file = dialogs_.openFile(request)) {
        // The path is taken over even when the picture is refused, but saving refuses it again
        // until it is changed.
        FBGImagePath->setText(*file);
        // The window that keeps its old picture says why.
        if (const QString refusal = pictureRefusal(*file); !refusal.isEmpty())
            FStatus->setText(refusal);
    }
    // Shown at once, before saving; a cancelled dialog shows the old picture
    // again, and an empty path removes it.
    session_.showBackgroundImage(FBGImagePath->text());
}

void KivaMP3Settings::BAddDir_Click()
{
    if (!tree_) {
        // Created at the first click and reused. Connecting inside this block matters: a
        // connection per click would add the chosen directory several times.
        tree_ = new KivaMp3Tree(this);
        connect(tree_, &KivaMp3Tree::chosen, this, [this](const QString &directory) {
            // The box is read when a directory is chosen, not when the tree opens, so lines typed
            // in between are kept.
            FUserMP3Directory->setPlainText(
                DirectoryBoxText(AppendDirectoryLine(userMP3DirectoryText(), directory)));
        });
    }
    tree_->show();
    tree_->raise();
    tree_->activateWindow();
}

void KivaMP3Settings::BSaveAndClose_Click()
{
    // The checks come before any change: a return up here leaves the store untouched and the
    // window open with the user's entries.
    const QString player = FWinampPath->text();
    if (!fileExists(player)) {
        dialogs_.message(QStringLiteral("Winamp.exe konnte nicht gefunden werden!!!"));
        return;
    }
    const QString picture = FBGImagePath->text();
    if (!picture.isEmpty()) {
        if (!fileExists(picture)) {
            dialogs_.message(QStringLiteral("Hintergrundbild konnte nicht gefunden werden!"));
            return;
        }
        // A picture that would not show is not stored as if it did.
        if (const QString refusal = pictureRefusal(picture); !refusal.isEmpty()) {
            FStatus->setText(refusal);
            dialogs_.message(refusal);
            return;
        }
    }
    // Needed even after a preview, because the path may have been typed or edited without the
    // browse button.
    session_.showBackgroundImage(picture);

    UpdateMode = UpdateModeFromOptions(RUpdateMode[1]->isChecked(), RUpdateMode[2]->isChecked(),
                                       RUpdateMode[3]->isChecked());
    UpdateInterval = IntervalMinutes(FUpdateInterval->currentText());
    UpdateIntervalRemind = RemindDays(FUpdateIntervalRemind->currentText());

    const QString directories = userMP3DirectoryText();
    platform::Loudness loudness;
    // An empty selection gives index -1, which becomes 0; the upper bound keeps the cast inside
    // the modes that have a text.
    loudness.mode = platform::LoudnessMode(std::clamp(FLoudness->currentIndex(), 0, int(LoudnessTexts().size()) - 1));
    loudness.levelUntagged = FLevelUntagged->isChecked();
    // The player path is stored by the program once a player answered at it.
    using platform::SettingsValue;
    // The values are written together, so a failure does not leave a new interval beside an old
    // mode.
    const bool stored = store_.saveAll({
        SettingsValue::of(keys::BGImagePath, picture),
        SettingsValue::of(keys::UserMP3Directory, directories),
        SettingsValue::of(keys::UpdateMode, QString::number(UpdateMode)),
        SettingsValue::of(keys::UpdateInterval, QString::number(UpdateInterval)),
        SettingsValue::of(keys::UpdateIntervalRemind, QString::number(UpdateIntervalRemind)),
        SettingsValue::of(keys::LevelLoudness, LoudnessModeText(loudness.mode)),
        SettingsValue::of(keys::LevelUntaggedSongs, platform::flagToText(loudness.levelUntagged)),
    });
    if (!stored) {
        // Nothing is reported as saved that the next start would not find.
        FStatus->setText(QStringLiteral("Fehler: Die Einstellungen konnten nicht gespeichert werden!"));
        return;
    }
    // Taking the values over starts the player, which keeps events running;
    // the window must not take a second save meanwhile, and may be gone
    // afterwards.
    QPointer<KivaMP3Settings> self(this);
    setEnabled(false);
    const bool taken =
        session_.announceSaved({player, picture, directories, {UpdateMode, UpdateInterval, UpdateIntervalRemind},
                                loudness});
    // The events run meanwhile may have closed and thereby deleted the window; without this
    // return, even setEnabled() below would then touch freed memory.
    if (!self)
        return;
    if (taken) {
        close();
        return;
    }
    // The player did not answer: the user corrects the path here.
    setEnabled(true);
    // The settings themselves are stored by now; what is still open is the player path, and the
    // session supplies the reason.
    FStatus->setText(session_.refusal());
    present();
}

} // namespace kiva
