/*
 * Checks the text returned by newsText() against a full expected copy of the version history, down
 * to empty lines, trailing blanks and line breaks. The expected list is first walked with a
 * separate table of blocks, so that a slip in the long list shows up without newsText() being
 * involved. Only then is the real text fetched, its line breaks tested, and its pieces compared
 * with the list. A change to the history therefore has to be carried through the list, the block
 * table, the total and the fixed indexes.
 */
#include "shell/NewsText.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

using namespace kiva;

namespace {

TEST(NewsText, HistoryLaidOutLineByLine)
{
    // Every line as the news window shows it, empty lines included.
    const QStringList lines{
        "---- Version 0.152 / 07.01.2005 ----------------",
        "",
        "- Nun mehrere Quell-MP3-Verzeichnisse möglich (einfach die verschiedenen Pfade mehrzeilig in den Einstellungen eingeben)",
        "",
        "",
        "---- Version 0.151 / 28.11.2004 ----------------",
        "",
        "- Grafische Buttons",
        "",
        "",
        "---- Version 0.150 / 22.07.2004 ----------------",
        "",
        "- Zweitplayliste als Einschlafplayliste oder Zusammenstellung nun verfügbar! Einfügen der Lieder per Drag&Drop aus der Hauptplayliste",
        "",
        "- Schnellsuche um Suche nach Albumtitel erweitert (Eingabe des Suchwortes während der Focus auf der Hauptplayliste liegt)",
        "",
        "---- Version 0.148 / 22.07.2003 ----------------",
        "",
        "- Button Prio Report zur besseren Übersicht über die vergebenen Prioritäten",
        "",
        "",
        "---- Version 0.147 / 28.02.2003 ----------------",
        "",
        "- Integration der Bibliothek \"MP3Probe.dll\" zur Analyse der MP3-Dateien:",
        "MPProbe Funktionen: Durchschnittliche Bitrate, Bitrate-Verteilungs-Histogram ",
        "MPProbe Aktivierung: \"MP3Probe.dll\" einfach in Windows oder Player Verzeichnis legen... ",
        "",
        "- Automatische Prüfung auf neues Update gemäß Updateeinstellungen!",
        "",
        "- Erste Version eines benutzerdefinierbaren Slider Steuerelements.",
        "",
        "",
        "---- Version 0.146 / 15.02.2003 ----------------",
        "",
        "- Player Hintergrundbild nun einstellbar!",
        "",
        "",
        "---- Version 0.145 / 27.01.2003 ----------------",
        "",
        "- Anpassen der Farben des Players nun verfügbar!",
        "",
        "- Abspeichern und Laden der Farbeinstellungen mit bis zu 99 Presets möglich!",
        "",
        "",
        "---- Version 0.144 / 25.01.2003 ----------------",
        "",
        "- Automatisches Internetupdate nun verfügbar!",
        "",
        "",
        "---- Version 0.140 / 17.01.2003 ----------------",
        "",
        "- Neue Windows Shutdownfunktion für Sleepmode eingebaut.",
        "",
        "- Erste Veränderungen der Farben der Oberfläche möglich (bisher ohne Abspeichern).",
        "",
        "",
        "---- Version 0.139 / 18.11.2002 ----------------",
        "",
        "- Korrektur der Liedprioritäten: 5=100%, 4=70%, 3=40%, 2=20%, 1=10%, 0=0% Chance ausgewählt zu werden.",
        "",
        "",
        "---- Version 0.137 / 18.08.2002 ----------------",
        "",
        "- Previous Button aktiviert: Die letzen 20 Songs werden gespeichert. Bei Änderungen an der Playliste wird die Previousliste zurückgesetzt.",
        "",
        "- Anzeige des Titels und der Prio des aktuellen Lieds im Trayicon.",
        "",
        "",
        "---- Version 0.135 / 15.08.2002 ----------------",
        "",
        "- Sleepmode: Nach aktivieren des Sleepmodes fährt Windows automatisch nach Ablauf der eingestellten Zeit herunter! (geht nur unter Windows 9x)",
        "",
        "",
        "---- Version 0.134 / 07.08.2002 ----------------",
        "",
        "- Commandozeilenparameterunterstützung hinzugefügt:",
        "/start = Startet den KivaMP3Player! zum Beispiel vom Windows Autostart heraus nur im Tray sichtbar.",
        "/play = fängt beim Starten sofort an das nächste Lied laufenzulassen.",
        "",
        "- Newsbereich hinzugefügt!",
        "",
        "",
        "---- Version 0.131 / 28.07.2002 ----------------",
        "",
        "- Erste lauffähige Version vorgestellt",
    };
    // The list above is checked on its own against the layout of the
    // history: each block is its header line, an empty line and its items,
    // items one empty line apart, continuation lines right below their item;
    // two empty lines between blocks, one between 0.150 and 0.148.
    const struct {
        // Filled into the header pattern, and its start also decides how many empty lines are
        // expected before the block, so it must match the header text exactly.
        const char *version;
        // One entry per item, counting the "- " line and its continuation lines: 0.147 has {3, 1,
        // 1} because two "MPProbe" lines follow its first item.
        std::vector<int> itemLines; // lines of each item
    } blocks[] = {
        {"0.152 / 07.01.2005", {1}},    {"0.151 / 28.11.2004", {1}},    {"0.150 / 22.07.2004", {1, 1}},
        {"0.148 / 22.07.2003", {1}},    {"0.147 / 28.02.2003", {3, 1, 1}}, {"0.146 / 15.02.2003", {1}},
        {"0.145 / 27.01.2003", {1, 1}}, {"0.144 / 25.01.2003", {1}},    {"0.140 / 17.01.2003", {1, 1}},
        {"0.139 / 18.11.2002", {1}},    {"0.137 / 18.08.2002", {1, 1}}, {"0.135 / 15.08.2002", {1}},
        {"0.134 / 07.08.2002", {3, 1}}, {"0.131 / 28.07.2002", {1}},
    };
    // Zero-based index of the next line to consume. Reads go through value(), which gives an empty
    // string past the end, so a list that is too short fails checks rather than reading out of
    // range.
    qsizetype at = 0;
    // The table must keep the order of the list, since the index only moves forward.
    for (const auto &b : blocks) {
        // Adds the version to any failure reported within this pass of the loop.
        SCOPED_TRACE(b.version);
        if (at > 0) {
            // The gap belongs to the block that follows it: the last item of 0.150 is at index 14,
            // so one empty line at 15 leads to the 0.148 header at 16.
            const int gap = QLatin1String(b.version).startsWith(QLatin1String("0.148")) ? 1 : 2;
            // The index is advanced before the message is built, so the number printed is the
            // one-based line.
            for (int i = 0; i < gap; ++i)
                EXPECT_EQ(lines.value(at++), "") << "line " << at;
        }
        EXPECT_EQ(lines.value(at++), QStringLiteral("---- Version %1 ----------------").arg(QLatin1String(b.version)));
        EXPECT_EQ(lines.value(at++), "");
        for (size_t item = 0; item < b.itemLines.size(); ++item) {
            // The empty line after the header is already consumed, so only later items have a
            // separator of their own.
            if (item > 0) {
                EXPECT_EQ(lines.value(at++), "") << "line " << at;
            }
            for (int l = 0; l < b.itemLines[item]; ++l)
                EXPECT_FALSE(lines.value(at++).isEmpty()) << "line " << at;
            EXPECT_TRUE(lines.value(at - b.itemLines[item]).startsWith("- ")) << "line " << at;
        }
    }
    EXPECT_EQ(at, 85);
    // Catches surplus entries after the last block, and also missing ones, which value() would
    // have passed off as empty lines.
    EXPECT_EQ(lines.size(), at);
    // A few lines word for word.
    EXPECT_EQ(lines.value(2).toStdString(), "- Nun mehrere Quell-MP3-Verzeichnisse möglich (einfach die verschiedenen Pfade "
                              "mehrzeilig in den Einstellungen eingeben)");
    // The blank at the end belongs to the expected text; an editor that strips trailing blanks
    // inside literals would break this.
    EXPECT_EQ(lines.value(25).toStdString(), "MPProbe Aktivierung: \"MP3Probe.dll\" einfach in Windows oder Player Verzeichnis legen... ");
    EXPECT_EQ(lines.value(79).toStdString(), "- Newsbereich hinzugefügt!");
    EXPECT_EQ(lines.value(84).toStdString(), "- Erste lauffähige Version vorgestellt");

    const QString text = newsText();
    EXPECT_FALSE(text.endsWith(u'\n')) << "no break after the last line";
    // A lone line feed raises only the first count, so the two differ.
    EXPECT_EQ(text.count(u'\n'), text.count("\r\n")) << "every break is CR LF";
    const QStringList got = text.split("\r\n");
    // Has to be an ASSERT: it leaves the test on a mismatch, which keeps got[i] below within
    // range.
    ASSERT_EQ(got.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(got[i], lines[i]) << "line " << i + 1;
    EXPECT_EQ(text, lines.join("\r\n"));
}

} // namespace
