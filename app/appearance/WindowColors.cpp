/*
 * Colours the program's windows from one table of rules, each tying a colour role to a control of
 * a named window. applyColors picks the rules that match the window's object name and the
 * requested roles, then changes the control's palette or sets a property on it. followColors does
 * this for the colours already applied and again at each change. A switch label's state is kept as
 * a property on the label: setSwitchOn only records it, and the next applyColors call turns it
 * into a colour.
 */
#include "WindowColors.h"

#include "appearance/ColorPresets.h"
#include "appearance/KivaSlider.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QWidget>

namespace kiva {

namespace {

// Written by setSwitchOn and read by applyColors. A label that never got it reads as false and
// counts as off.
constexpr char kSwitchOnProperty[] = "switchOn";

using R = ColorRole;
using T = ColorTarget;

// Compared with the window's objectName exactly, so renaming a window without changing this leaves
// it uncoloured.
constexpr const char *kMain = "KivaMP3PlayerMain";
constexpr const char *kSearch = "KivaMP3QuickSearch";
constexpr const char *kNews = "KivaMP3News";
constexpr const char *kAbout = "KivaMP3About";
constexpr const char *kList2 = "KivaMP3Playlist2";
constexpr const char *kId3 = "KivaMP3ID3";

// Several controls of one window taking a role the same way.
struct RuleGroup {
    R role;
    const char *window;
    T target;
    std::vector<const char *> controls;
    // Needed for the Property target alone; the other targets leave it null.
    const char *property = nullptr;
};

// Shared by the field text and field background rules, so both colours reach the same controls.
const std::vector<const char *> kId3Fields{
    "FileName",     "FileSize",     "LabelsID3(1)", "LabelsID3(2)", "LabelsID3(3)", "LabelsID3(4)",
    "LabelsID3(5)", "LabelsID3(6)", "LabelsID3(7)", "Frame1",       "ID3V2Nr",      "ID3V2Title",
    "ID3V2Artist",  "ID3V2Album",   "ID3V2Year",    "ID3V2Category", "ID3V2Comment"};
const std::vector<const char *> kDisplayLabels{"lblTime", "lblTrackName", "LSleepmode", "LMP3Bitrate",
                                               "LMP3Samplerate"};
// Listed under both the bright and the dark display text; the state of each label decides which of
// the two rules takes effect.
const std::vector<const char *> kSwitches{"lblShuffle", "lblRepeat", "LAutoCue"};

// Makes one rule per control, so the first group of the table with its 15 names becomes 15 rules
// sharing role, window and target.
std::vector<ColorRule> expand(const std::vector<RuleGroup> &groups)
{
    std::vector<ColorRule> rules;
    for (const RuleGroup &g : groups)
        for (const char *control : g.controls)
            rules.push_back({g.role, g.window, control, g.target, g.property});
    return rules;
}

// Decides which palette roles count: these widgets draw their content with Text on Base, others
// with WindowText or ButtonText on their own background role. Text edits and item views are
// covered through QAbstractScrollArea.
bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// A main window's client area is its central widget: the menu bar keeps
// the desktop's colours.
QWidget *clientArea(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

QWidget *controlOf(QWidget *window, const char *name)
{
    // An empty name in the table stands for the window's own surface.
    if (!*name)
        return clientArea(window);
    // Windows are children of the main window: a name counts in its own
    // window only.
    for (QWidget *w : window->findChildren<QWidget *>(QLatin1String(name)))
        if (w->window() == window)
            return w;
    return nullptr;
}

void setForeground(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    if (isField(w)) {
        p.setColor(QPalette::Text, color);
    } else {
        p.setColor(QPalette::WindowText, color);
        // Labels draw with WindowText and buttons with ButtonText; setting both saves telling them
        // apart. A SkinControl takes its caption colour from ButtonText.
        p.setColor(QPalette::ButtonText, color);
    }
    w->setPalette(p);
}

void setBackground(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    if (isField(w)) {
        p.setColor(QPalette::Base, color);
    } else {
        // Buttons fill themselves from another role than labels do.
        p.setColor(QPalette::Window, color);
        p.setColor(w->backgroundRole(), color);
        // A child widget does not fill its background by default, so the new colour would not
        // show. A window fills itself.
        if (!w->isWindow())
            w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

} // namespace

const std::vector<ColorRule> &colorRules()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<ColorRule> rules = expand({
        {R::Text, kMain, T::Foreground,
         {"Label1", "Label2", "Label3", "Label13", "LabelSleep", "Label5", "Label12", "FPrio(5)", "FPrio(4)",
          "FPrio(3)", "FPrio(2)", "FPrio(1)", "FPrio(0)", "Version", "FSleepmode"}},
        {R::Text, kSearch, T::Foreground, {"", "RSearchMode(0)", "RSearchMode(1)", "RSearchMode(2)"}},
        {R::Text, kAbout, T::Foreground, {"Title", "Version", "Date", "BeginDate", "Website"}},
        {R::Text, kList2, T::Foreground, {"Label1"}},
        {R::Text, kId3, T::Foreground, {"LabelFileName", "LabelFileSize"}},

        {R::Background, kMain, T::Background, {"", "Version", "PL(2)", "PL(1)"}},
        {R::Background, kSearch, T::Background, {"", "RSearchMode(0)", "RSearchMode(1)", "RSearchMode(2)"}},
        {R::Background, kNews, T::Background, {""}},
        {R::Background, kAbout, T::Background, {"", "Title", "Version", "Date", "BeginDate", "Website"}},
        {R::Background, kList2, T::Background, {"", "Label1", "ShutdownOnPL2End"}},
        {R::Background, kId3, T::Background, {"", "LabelFileName", "LabelFileSize"}},

        {R::FieldText, kMain, T::Foreground,
         {"FBrowsePath", "FActPlaylist", "FTest", "FTest2", "FPlaylist", "FStatus", "FSleepmodeTime", "Label6",
          "Label7", "Label8", "Label9", "Label10", "Label11", "Frame1"}},
        {R::FieldText, kSearch, T::Foreground, {"FSearchtext"}},
        {R::FieldText, kNews, T::Foreground, {"FHistory"}},
        {R::FieldText, kList2, T::Foreground, {"FActPlaylist", "FPlaylist", "FStatus"}},
        {R::FieldText, kId3, T::Foreground, kId3Fields},

        {R::FieldBackground, kMain, T::Background,
         {"FBrowsePath", "FActPlaylist", "FTest", "FTest2", "FPlaylist", "FStatus", "FSleepmodeTime", "Frame1",
          "FPrio(5)", "FPrio(4)", "FPrio(3)", "FPrio(2)", "FPrio(1)", "FPrio(0)"}},
        {R::FieldBackground, kSearch, T::Background, {"FSearchtext"}},
        {R::FieldBackground, kNews, T::Background, {"FHistory"}},
        {R::FieldBackground, kList2, T::Background, {"FActPlaylist", "FPlaylist", "FStatus"}},
        {R::FieldBackground, kId3, T::Background, kId3Fields},

        {R::ButtonText, kMain, T::Foreground,
         {"BPLOpen", "BPLSave", "BUpdateList", "BCreateList", "BLast", "BStop", "BPlay", "BPause", "BNext",
          "BPlaylist2", "BReportPrio", "BReportBitrate"}},
        {R::ButtonText, kSearch, T::Foreground, {"OKButton", "CancelButton"}},
        {R::ButtonText, kList2, T::Foreground, {"BPLOpen", "BPLSave"}},
        // "Button Hintergrund" is edited and stored, but nothing shows it.

        {R::DisplayTextBright, kMain, T::Foreground, kDisplayLabels},
        {R::DisplayTextBright, kMain, T::Property, {"KivaxMiniDiagram1"}, "TextColor"},
        {R::DisplayTextBright, kMain, T::Property, {"KivaSlider1"}, "Shape1FillColor"},
        {R::DisplayTextBright, kMain, T::ForegroundWhenOn, kSwitches},

        {R::DisplayTextDark, kMain, T::ForegroundWhenOff, kSwitches},
        {R::DisplayTextDark, kMain, T::Property, {"KivaSlider1"}, "LineBorderColor"},

        {R::DisplayBackground, kMain, T::Background,
         {"Picture1", "lblTime", "lblTrackName", "lblShuffle", "lblRepeat", "LAutoCue", "LSleepmode",
          "LMP3Bitrate", "LMP3Samplerate"}},
        {R::DisplayBackground, kMain, T::Property, {"KivaxMiniDiagram1"}, "BackgroundColor"},
        {R::DisplayBackground, kMain, T::Property, {"KivaSlider1"}, "ShapeBackFillColor"},
    });
    return rules;
}

void applyColors(QWidget *window, const PresetColors &colors, ColorRoleSet roles)
{
    const QByteArray name = window->objectName().toLatin1();
    for (const ColorRule &rule : colorRules()) {
        // The role test lets a caller renew a single colour without touching the controls of the
        // other roles.
        if (!(roles & roleBit(rule.role)) || name != rule.window)
            continue;
        QWidget *w = controlOf(window, rule.control);
        // A name the window does not have is passed over, and the remaining rules still apply.
        if (!w)
            continue;
        const int32_t value = colors[rule.role];
        switch (rule.target) {
        case T::Foreground:
            setForeground(w, colorFromRgbNumber(value));
            break;
        case T::Background:
            setBackground(w, colorFromRgbNumber(value));
            break;
        case T::ForegroundWhenOn:
        case T::ForegroundWhenOff:
            // For a label that is on, the WhenOn rule compares true with true and sets the bright
            // colour, while the WhenOff rule compares true with false and does nothing.
            if (w->property(kSwitchOnProperty).toBool() == (rule.target == T::ForegroundWhenOn))
                setForeground(w, colorFromRgbNumber(value));
            break;
        case T::Property:
            // The control gets the stored number itself, not a QColor as the palette targets do.
            w->setProperty(rule.property, int(value));
            break;
        }
    }
}

void followColors(QWidget *window, const ColorPresets &presets)
{
    // Before any colours are applied, the window keeps its own until the signal comes.
    if (presets.applied())
        applyColors(window, presets.colors(), kAllColorRoles);
    // With the window as context object, Qt drops the connection when the window is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(&presets, &ColorPresets::colorsChanged, window,
                     [window](const PresetColors &colors, ColorRoleSet roles) { applyColors(window, colors, roles); });
}

void setSwitchOn(QWidget *label, bool on)
{
    // Changes no colour by itself: for the label to show its new state, applyColors has to run for
    // its window with the display text roles.
    label->setProperty(kSwitchOnProperty, on);
}

} // namespace kiva
