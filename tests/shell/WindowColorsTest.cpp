/*
 * Tests that the colours of a preset reach the right widgets, and tests the background picture and
 * the button faces. The table kTargets lists by window, role and kind which controls take a
 * colour; expectTargets() walks it and compares the palettes or properties of the open windows
 * with the preset. kRowCounts holds the same targets as plain numbers and guards the table against
 * gaps. The fixture makes presets, writes them to the settings in their stored form and opens the
 * windows to look at. What a start should use must be stored before start().
 */
#include "ShellFixture.h"
#include "appearance/KivaMP3Settings.h"
#include "appearance/PictureBackdrop.h"
#include "appearance/WindowColors.h"
#include "search/KivaMP3Playlist2.h"
#include "search/KivaMP3QuickSearch.h"
#include "shell/KivaMP3About.h"
#include "shell/KivaMP3ID3.h"
#include "shell/KivaMP3News.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <iterator>

using namespace kiva;

namespace {

// Says how a target shows its role's colour: as text colour, as background colour, or as an
// integer property of a custom control.
enum class Kind { Fore, Back, Prop };

// What each role colours, window by window, as the colour operations name
// their targets. Prop: the custom control's operation behind the property.
struct Target {
    const char *window;
    ColorRole role;
    Kind kind;
    const char *controls; // blank-separated; "-" is the window itself
    const char *property = nullptr;
};

// Names such as Label1, FPlaylist and Frame1 occur in several windows, so a row counts for its own
// window alone. One control may also draw on two groups of roles: the FPrio entries take their
// text from Text and their background from FieldBackground. A name must match the object name
// exactly, number in brackets included, or the lookup finds nothing.
const Target kTargets[] = {
    {"KivaMP3PlayerMain", ColorRole::Text, Kind::Fore,
     "Label1 Label2 Label3 Label13 LabelSleep Label5 Label12 FPrio(5) FPrio(4) FPrio(3) FPrio(2) FPrio(1) FPrio(0) "
     "Version FSleepmode"},
    {"KivaMP3QuickSearch", ColorRole::Text, Kind::Fore, "- RSearchMode(0) RSearchMode(1) RSearchMode(2)"},
    {"KivaMP3About", ColorRole::Text, Kind::Fore, "Title Version Date BeginDate Website"},
    {"KivaMP3Playlist2", ColorRole::Text, Kind::Fore, "Label1"},
    {"KivaMP3ID3", ColorRole::Text, Kind::Fore, "LabelFileName LabelFileSize"},

    {"KivaMP3PlayerMain", ColorRole::Background, Kind::Back, "- Version PL(2) PL(1)"},
    {"KivaMP3QuickSearch", ColorRole::Background, Kind::Back, "- RSearchMode(0) RSearchMode(1) RSearchMode(2)"},
    {"KivaMP3News", ColorRole::Background, Kind::Back, "-"},
    {"KivaMP3About", ColorRole::Background, Kind::Back, "- Title Version Date BeginDate Website"},
    {"KivaMP3Playlist2", ColorRole::Background, Kind::Back, "- Label1 ShutdownOnPL2End"},
    {"KivaMP3ID3", ColorRole::Background, Kind::Back, "- LabelFileName LabelFileSize"},

    {"KivaMP3PlayerMain", ColorRole::FieldText, Kind::Fore,
     "FBrowsePath FActPlaylist FTest FTest2 FPlaylist FStatus FSleepmodeTime Label6 Label7 Label8 Label9 Label10 "
     "Label11 Frame1"},
    {"KivaMP3QuickSearch", ColorRole::FieldText, Kind::Fore, "FSearchtext"},
    {"KivaMP3News", ColorRole::FieldText, Kind::Fore, "FHistory"},
    {"KivaMP3Playlist2", ColorRole::FieldText, Kind::Fore, "FActPlaylist FPlaylist FStatus"},
    {"KivaMP3ID3", ColorRole::FieldText, Kind::Fore,
     "FileName FileSize LabelsID3(1) LabelsID3(2) LabelsID3(3) LabelsID3(4) LabelsID3(5) LabelsID3(6) "
     "LabelsID3(7) Frame1 ID3V2Nr ID3V2Title ID3V2Artist ID3V2Album ID3V2Year ID3V2Category ID3V2Comment"},

    {"KivaMP3PlayerMain", ColorRole::FieldBackground, Kind::Back,
     "FBrowsePath FActPlaylist FTest FTest2 FPlaylist FStatus FSleepmodeTime Frame1 FPrio(5) FPrio(4) FPrio(3) "
     "FPrio(2) FPrio(1) FPrio(0)"},
    {"KivaMP3QuickSearch", ColorRole::FieldBackground, Kind::Back, "FSearchtext"},
    {"KivaMP3News", ColorRole::FieldBackground, Kind::Back, "FHistory"},
    {"KivaMP3Playlist2", ColorRole::FieldBackground, Kind::Back, "FActPlaylist FPlaylist FStatus"},
    {"KivaMP3ID3", ColorRole::FieldBackground, Kind::Back,
     "FileName FileSize LabelsID3(1) LabelsID3(2) LabelsID3(3) LabelsID3(4) LabelsID3(5) LabelsID3(6) "
     "LabelsID3(7) Frame1 ID3V2Nr ID3V2Title ID3V2Artist ID3V2Album ID3V2Year ID3V2Category ID3V2Comment"},

    {"KivaMP3PlayerMain", ColorRole::ButtonText, Kind::Fore,
     "BPLOpen BPLSave BUpdateList BCreateList BLast BStop BPlay BPause BNext BPlaylist2 BReportPrio BReportBitrate"},
    {"KivaMP3QuickSearch", ColorRole::ButtonText, Kind::Fore, "OKButton CancelButton"},
    {"KivaMP3Playlist2", ColorRole::ButtonText, Kind::Fore, "BPLOpen BPLSave"},

    {"KivaMP3PlayerMain", ColorRole::DisplayTextBright, Kind::Fore,
     "lblTime lblTrackName LSleepmode LMP3Bitrate LMP3Samplerate"},
    {"KivaMP3PlayerMain", ColorRole::DisplayTextBright, Kind::Prop, "KivaxMiniDiagram1", "TextColor"},
    {"KivaMP3PlayerMain", ColorRole::DisplayTextBright, Kind::Prop, "KivaSlider1", "Shape1FillColor"},
    {"KivaMP3PlayerMain", ColorRole::DisplayTextDark, Kind::Prop, "KivaSlider1", "LineBorderColor"},
    {"KivaMP3PlayerMain", ColorRole::DisplayBackground, Kind::Back,
     "Picture1 lblTime lblTrackName lblShuffle lblRepeat LAutoCue LSleepmode LMP3Bitrate LMP3Samplerate"},
    {"KivaMP3PlayerMain", ColorRole::DisplayBackground, Kind::Prop, "KivaxMiniDiagram1", "BackgroundColor"},
    {"KivaMP3PlayerMain", ColorRole::DisplayBackground, Kind::Prop, "KivaSlider1", "ShapeBackFillColor"},
};

// How many targets each window has for each colour operation, counted from
// the operations' own lists, as a check on the table above: a target left
// out of a row, or a row left out, shows here. Kind::Prop rows count once.
struct RowCount {
    ColorRole role;
    const char *window;
    int targets;
};

// A number is the sum over the rows of that role and window. Text in the player window has seven
// labels, six FPrio entries, Version and FSleepmode, which makes 15; DisplayBackground there has
// nine controls in its Back row and one in each of two Prop rows, which makes 11. A target added
// to the table needs its number raised here.
const RowCount kRowCounts[] = {
    {ColorRole::Text, "KivaMP3PlayerMain", 15},
    {ColorRole::Text, "KivaMP3QuickSearch", 4},
    {ColorRole::Text, "KivaMP3About", 5},
    {ColorRole::Text, "KivaMP3Playlist2", 1},
    {ColorRole::Text, "KivaMP3ID3", 2},
    {ColorRole::Background, "KivaMP3PlayerMain", 4},
    {ColorRole::Background, "KivaMP3QuickSearch", 4},
    {ColorRole::Background, "KivaMP3News", 1},
    {ColorRole::Background, "KivaMP3About", 6},
    {ColorRole::Background, "KivaMP3Playlist2", 3},
    {ColorRole::Background, "KivaMP3ID3", 3},
    {ColorRole::FieldText, "KivaMP3PlayerMain", 14},
    {ColorRole::FieldText, "KivaMP3QuickSearch", 1},
    {ColorRole::FieldText, "KivaMP3News", 1},
    {ColorRole::FieldText, "KivaMP3Playlist2", 3},
    {ColorRole::FieldText, "KivaMP3ID3", 17},
    {ColorRole::FieldBackground, "KivaMP3PlayerMain", 14},
    {ColorRole::FieldBackground, "KivaMP3QuickSearch", 1},
    {ColorRole::FieldBackground, "KivaMP3News", 1},
    {ColorRole::FieldBackground, "KivaMP3Playlist2", 3},
    {ColorRole::FieldBackground, "KivaMP3ID3", 17},
    {ColorRole::ButtonText, "KivaMP3PlayerMain", 12},
    {ColorRole::ButtonText, "KivaMP3QuickSearch", 2},
    {ColorRole::ButtonText, "KivaMP3Playlist2", 2},
    // Five labels, the mini diagram and the slider; the switch labels by
    // their state are tested on their own.
    {ColorRole::DisplayTextBright, "KivaMP3PlayerMain", 7},
    {ColorRole::DisplayTextDark, "KivaMP3PlayerMain", 1},
    {ColorRole::DisplayBackground, "KivaMP3PlayerMain", 11},
};

TEST(WindowColorTargets, TheTableHoldsEveryTargetOfEveryOperation)
{
    QMap<QPair<int, QString>, int> counted;
    // A missing map entry starts at 0, so several rows for the same role and window add up.
    for (const Target &t : kTargets)
        counted[{int(t.role), QString::fromLatin1(t.window)}] += int(QString::fromLatin1(t.controls).split(' ').size());
    QMap<QPair<int, QString>, int> expected;
    for (const RowCount &r : kRowCounts)
        expected[{int(r.role), QString::fromLatin1(r.window)}] = r.targets;
    // Equal maps need the same keys as well as the same numbers, so a whole row missing from
    // either table fails too.
    EXPECT_EQ(counted, expected);
    // The button background has no target at all.
    for (const Target &t : kTargets)
        EXPECT_NE(t.role, ColorRole::ButtonBackground) << t.window;
}

// Fields paint their text in Text on Base, while other widgets use the palette roles they name
// themselves. Lists and multi-line texts come in through QAbstractScrollArea. Both colour readers
// below rely on this split; a new kind of input control missing here would have the wrong palette
// entry compared.
bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
           || qobject_cast<const QComboBox *>(w);
}

QColor foreground(const QWidget *w)
{
    return w->palette().color(isField(w) ? QPalette::Text : w->foregroundRole());
}

// The colour the widget's background is painted in.
QColor background(const QWidget *w)
{
    return w->palette().color(isField(w) ? QPalette::Base : w->backgroundRole());
}

// Unpacks a stored colour with red in the lowest byte, then green, then blue. For example 0x0A26FA
// gives red 250, green 38 and blue 10.
QColor colorOf(int32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The keys of the nine roles in a stored preset, in role order.
const char *const kRoleKeys[] = {"Text",       "Background",       "FieldText",
                                 "FieldBackground", "ButtonText", "ButtonBackground",
                                 "DisplayTextBright", "DisplayTextDark", "DisplayBackground"};
// Stops the build when a role is added without its key. The order of the keys is not checked here
// and has to follow ColorRole by hand.
static_assert(std::size(kRoleKeys) == kColorRoleCount);

class WindowColorsTest : public test::ShellTest {
protected:
    // Nine colours that differ from each other and from every design colour.
    static PresetColors colours(int shade)
    {
        PresetColors c;
        // Red climbs by 20 and blue falls by 17 from role to role: role 0 has 11 and 201, role 8
        // has 171 and 65. Both stay within 0 to 255, and the shade is the green of all nine, so
        // presets with different shades share no colour.
        for (int i = 0; i < kColorRoleCount; ++i)
            c.values[size_t(i)] = colorValue(11 + 20 * i, shade, 201 - 17 * i);
        return c;
    }
    // Writes a preset the way the settings keep it: a section such as Preset1 with a name and one
    // text for each role.
    void storePreset(int number, const PresetColors &c)
    {
        const QString section = QStringLiteral("Preset%1").arg(number);
        settings.values[{section, "PresetName"}] = QStringLiteral("Farben %1").arg(number);
        for (int i = 0; i < kColorRoleCount; ++i) {
            const QColor q = colorOf(c.values[size_t(i)]);
            // Each part is padded with zeros to three digits, so red 11, green 40 and blue 201
            // become 011 040 201.
            settings.values[{section, QLatin1String(kRoleKeys[size_t(i)])}] =
                QStringLiteral("%1 %2 %3").arg(q.red(), 3, 10, QChar('0')).arg(q.green(), 3, 10, QChar('0')).arg(
                    q.blue(), 3, 10, QChar('0'));
        }
    }

    // The windows that show colours, each once.
    QMap<QString, QWidget *> openWindows(KivaMP3PlayerMain &w)
    {
        QMap<QString, QWidget *> windows;
        windows["KivaMP3PlayerMain"] = &w;
        windows["KivaMP3QuickSearch"] = w.windows().showQuickSearch(QChar('a'));
        windows["KivaMP3News"] = w.windows().small().showNews();
        windows["KivaMP3About"] = w.windows().small().showAbout();
        // No such file was written. The ID3 window opens all the same, with a message in the
        // scripted dialogs, and its colours are what matters here.
        windows["KivaMP3ID3"] = w.windows().small().showId3(dir.file("lied.mp3"));
        windows["KivaMP3Playlist2"] = w.windows().playlist2();
        return windows;
    }

    static QWidget *control(QWidget *window, const QString &name)
    {
        // In a main window the dash means the central widget, because the menu bar keeps the
        // desktop's colours; in other windows it means the window itself.
        if (name == "-")
            return qobject_cast<QMainWindow *>(window) ? static_cast<QMainWindow *>(window)->centralWidget()
                                                       : window;
        // findChildren() also goes down into windows that are children of this one, and these may
        // have controls of the same name. Comparing window() keeps the search to the right window.
        for (QWidget *c : window->findChildren<QWidget *>(name))
            if (c->window() == window)
                return c;
        return nullptr;
    }

    // Looks up each target and compares it with the colour of its role. An ASSERT failing in here
    // leaves this function only; the calling test goes on.
    static void expectTargets(const QMap<QString, QWidget *> &windows, const PresetColors &c)
    {
        for (const Target &t : kTargets) {
            QWidget *window = windows.value(t.window);
            ASSERT_NE(window, nullptr) << t.window;
            const QColor want = colorOf(c[t.role]);
            for (const QString &name : QString::fromLatin1(t.controls).split(' ')) {
                SCOPED_TRACE(QStringLiteral("%1 %2 role %3").arg(t.window, name).arg(int(t.role)).toStdString());
                QWidget *w = control(window, name);
                ASSERT_NE(w, nullptr);
                switch (t.kind) {
                case Kind::Fore:
                    EXPECT_EQ(foreground(w), want);
                    break;
                case Kind::Back:
                    EXPECT_EQ(background(w), want);
                    // Painted, not only set: a label or a frame fills itself.
                    if (!isField(w) && !w->isWindow()) {
                        // Fields and top level windows fill their background by themselves; other
                        // widgets do so only with this flag.
                        EXPECT_TRUE(w->autoFillBackground());
                    }
                    break;
                case Kind::Prop:
                    EXPECT_EQ(w->property(t.property).toInt(), c[t.role]);
                    break;
                }
            }
        }
    }
};

TEST_F(WindowColorsTest, EveryTargetOfEveryWindowTakesItsRolesColour)
{
    configured();
    storePreset(1, colours(40));
    // Preset 2 differs from preset 1 in each role, through the green, so a target that missed the
    // second change still shows the first and fails.
    storePreset(2, colours(90));
    set("ActivePreset", "1");
    KivaMP3PlayerMain *w = start();
    ASSERT_TRUE(w);

    // Windows made after the start take the active preset as they appear...
    const QMap<QString, QWidget *> windows = openWindows(*w);
    expectTargets(windows, colours(40));
    // ...and every later preset while they are open.
    core().presets.LoadPreset("2", "LoadPresetClick");
    expectTargets(windows, colours(90));

    // The settings window keeps the desktop's colours.
    KivaMP3Settings *settingsWindow = w->showSettings();
    EXPECT_EQ(settingsWindow->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(settingsWindow->FStatus->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // So does the menu bar, which is no part of the client area.
    EXPECT_EQ(w->menuBar()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST_F(WindowColorsTest, SwitchLabelsTakeBrightOrDarkByTheirStateWhenAPresetIsApplied)
{
    configured();
    storePreset(1, colours(40));
    set("ShuffleStatus", "True");
    KivaMP3PlayerMain *w = start();
    const PresetColors c = colours(40);
    const QColor bright = colorOf(c[ColorRole::DisplayTextBright]);
    const QColor dark = colorOf(c[ColorRole::DisplayTextDark]);
    // At start the switches show their fixed greens over the preset.
    EXPECT_EQ(foreground(w->lblShuffle), QColor(0, 192, 0));
    EXPECT_EQ(foreground(w->LAutoCue), QColor(0, 64, 0));

    core().presets.LoadPreset("1", "LoadPresetClick");
    EXPECT_EQ(foreground(w->lblShuffle), bright);
    EXPECT_EQ(foreground(w->LAutoCue), dark);
    EXPECT_EQ(foreground(w->lblRepeat), dark);

    // Switching takes the fixed colours again, until a display role is applied.
    core().transport.toggleShuffle();
    // Toggled off, shuffle shows the fixed dark green and not the dark colour of the preset.
    EXPECT_EQ(foreground(w->lblShuffle), QColor(0, 64, 0));
    // Text is no display role, so changing it must leave the switch labels alone.
    core().presets.ColorChangeValue("Text", ColorPresets::Component::Red, 3);
    EXPECT_EQ(foreground(w->lblShuffle), QColor(0, 64, 0));
    core().presets.ColorChangeValue("Display Text dunkel", ColorPresets::Component::Red, 3);
    // Only red was changed. The dark role is number 7, counted from 0, with 151, 40 and 82 in the
    // stored preset, so 3, 40 and 82 are expected.
    EXPECT_EQ(foreground(w->lblShuffle), QColor(3, dark.green(), dark.blue()));
    EXPECT_EQ(foreground(w->lblRepeat), QColor(3, dark.green(), dark.blue()));
}

TEST_F(WindowColorsTest, ButtonBackgroundIsEditedButShowsNowhere)
{
    configured();
    KivaMP3PlayerMain *w = start();
    const QMap<QString, QWidget *> windows = openWindows(*w);
    QList<QPalette> before;
    QList<QWidget *> all;
    for (QWidget *window : windows)
        for (QWidget *c : window->findChildren<QWidget *>())
            all << c;
    for (QWidget *c : all)
        before << c->palette();
    core().presets.ColorChangeValue("Button Hintergrund", ColorPresets::Component::Green, 7);
    // The edit is kept, as text, in the green component at index 1; the loop after it shows that
    // no palette moved.
    EXPECT_EQ(core().presets.components[size_t(ColorRole::ButtonBackground)][1], "7");
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->palette(), before[i]) << all[i]->objectName().toStdString();
}

TEST_F(WindowColorsTest, BackgroundPictureComesFromTheSettingsAndKeepsItselfOnAFailedLoad)
{
    configured();
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.file("bild.png");
    ASSERT_TRUE(picture.save(file));
    const QString noPicture = dir.write("kaputt.png", "kein Bild");
    QImage other(7, 5, QImage::Format_RGB32);
    other.fill(Qt::blue);
    const QString otherFile = dir.file("anders.bmp");
    ASSERT_TRUE(other.save(otherFile));
    set("BGImagePath", file);
    KivaMP3PlayerMain *w = start();
    EXPECT_EQ(w->backdrop()->picture().size(), QSize(30, 20));

    const struct {
        QString path;
        QSize shown; // 0 x 0: no picture
    } loads[] = {
        {dir.file("fehlt.png"), {30, 20}},
        {noPicture, {30, 20}},
        {otherFile, {7, 5}},
        {"", {0, 0}},
        {dir.file("fehlt.png"), {0, 0}},
    };
    // The order of the rows matters, as each load starts from the picture the row before left. A
    // failed load keeps 30 x 20 at first, but keeps nothing once the empty path has removed the
    // picture.
    for (const auto &l : loads) {
        SCOPED_TRACE(l.path.toStdString());
        w->LoadBGImage(l.path);
        EXPECT_EQ(w->backdrop()->picture().size(), l.shown);
    }
    // The settings window's browse and save hand the picture over.
    core().settingsSession.showBackgroundImage(file);
    EXPECT_EQ(w->backdrop()->picture().size(), QSize(30, 20));
    // Drawn from the top left corner over the window's background colour,
    // under the controls.
    QImage shown(w->backdrop()->size(), QImage::Format_RGB32);
    // Without the DrawChildren flag the controls are left out, so the pixels show the backdrop
    // alone.
    w->backdrop()->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    // A picture of 30 x 20 covers x from 0 to 29 and y from 0 to 19. This is its last pixel; the
    // next one to the right and the next one below already show the window's background.
    EXPECT_EQ(shown.pixelColor(29, 19), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(30, 19), QColor(38, 38, 38));
    EXPECT_EQ(shown.pixelColor(29, 20), QColor(38, 38, 38));
}

TEST_F(WindowColorsTest, ButtonsGetTheirFacesFromBesideTheProgram)
{
    configured();
    KivaMP3PlayerMain *w = start();
    const QString dirPath = environment.directory;
    const struct {
        SkinControl *button;
        const char *face;
        const char *caption;
    } buttons[] = {{w->BPLOpen, "Button129x22", "Playliste öffnen"},
                   {w->BPLSave, "Button129x22", "Playliste speichern"},
                   {w->BUpdateList, "Button129x22", "Playliste aktualisieren"},
                   {w->BCreateList, "Button129x22", "Playliste erstellen"},
                   {w->BPlaylist2, "Button129x22", "Playliste 2 anzeigen"},
                   {w->BLast, "Button86x22", "Previous"},
                   {w->BStop, "Button86x22", "Stop"},
                   {w->BPlay, "Button86x22", "Play"},
                   {w->BPause, "Button86x22", "Pause"},
                   {w->BNext, "Button86x22", "Next"},
                   {w->BReportPrio, "Button86x22", "Liedprio Report"},
                   {w->BReportBitrate, "Button86x22", "Bitrate Report"}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->ImagePath(), dirPath + "/" + b.face + ".bmp");
        EXPECT_EQ(b.button->ImageOverPath(), dirPath + "/" + b.face + "over.bmp");
        EXPECT_EQ(b.button->height(), 22);
        // Reads the face's width out of its name: the digits start at index 6, behind Button, and
        // end before the x. Button129x22 gives 129 and Button86x22 gives 86. The button may be
        // wider than its face but not narrower.
        EXPECT_GE(b.button->width(), QString(b.face).mid(6, QString(b.face).indexOf('x') - 6).toInt());
        // Cut out at the corners, whole in the middle.
        EXPECT_FALSE(b.button->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(b.button->mask().contains(b.button->rect().center()));
        // A button for the keyboard and for screen readers.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b.button);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), b.caption);
    }
    KivaMP3QuickSearch *search = w->windows().showQuickSearch(QChar('x'));
    KivaMP3Playlist2 *list2 = w->windows().playlist2();
    for (SkinControl *b : {search->OKButton, search->CancelButton, list2->BPLOpen, list2->BPLSave}) {
        EXPECT_EQ(b->ImagePath(), dirPath + "/Button86x22.bmp");
        EXPECT_EQ(b->ImageOverPath(), dirPath + "/Button86x22over.bmp");
        EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
    }
    EXPECT_FALSE(w->FStatus->text().startsWith("Fehler beim Laden"));
}

TEST_F(WindowColorsTest, MissingFacesAreReportedAndTheButtonsStillWork)
{
    configured();
    // This directory holds no faces, and it must be set before start(), when the buttons load
    // them.
    environment.directory = dir.path();
    KivaMP3PlayerMain *w = start();
    // One missing file is named, although the 129 wide face of BPLOpen is missing too.
    EXPECT_EQ(w->FStatus->text(), "Fehler beim Laden von Button Bild \"" + dir.path() + "/Button86x22.bmp\"!");
    // An empty mask means that nothing is cut off, so the button keeps its full rectangle.
    EXPECT_TRUE(w->BPLOpen->mask().isEmpty());
    // Answers the coming file dialog with no file, so the key press makes one request and loads
    // nothing.
    dialogs.files.push_back(std::nullopt);
    QTest::keyClick(w->BPLOpen, Qt::Key_Return);
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
}

} // namespace

namespace {

TEST_F(WindowColorsTest, APresetMadeInTheSettingsWindowComesBackAfterARestart)
{
    configured();
    KivaMP3PlayerMain *w = start();
    w->MenuEinstellungen->trigger();
    KivaMP3Settings *s = w->windows().settings();
    ASSERT_NE(s, nullptr);
    QTest::keyClick(s->LColorType, Qt::Key_Down);
    ASSERT_EQ(s->LColorType->currentText(), "Hintergrund");
    s->SliderRed->setValue(250);
    s->SliderBlue->setValue(10);
    // Shown at once, before anything is saved.
    EXPECT_EQ(background(w->centralWidget()), QColor(250, 38, 10));
    s->FPresetSaveAs->setText("Abend");
    s->BPresetSaveAs->click();
    // Cancelling after the save must not take the colours back, since they belong to the saved
    // preset now.
    s->BCancel->click();
    EXPECT_EQ(background(w->centralWidget()), QColor(250, 38, 10));

    // The old window is destroyed with its program, so the colours can come only from the settings
    // store.
    w = start();
    EXPECT_EQ(background(w->centralWidget()), QColor(250, 38, 10));
    EXPECT_EQ(background(w->Version), QColor(250, 38, 10));
    EXPECT_EQ(w->showSettings()->FActivePreset->text(), "Abend");
}

} // namespace
