/*
 * Builds one plain text from a fixed table of versions held in memory. An entry carries a heading,
 * its items and the number of empty lines that separate it from the next entry. newsText() walks
 * the table in its stored order, collects the output as separate lines and joins them at the end.
 * It keeps no state between calls, so each call builds the text anew.
 */
#include "NewsText.h"

#include <QStringList>
#include <vector>

namespace kiva {

namespace {

// An item: its first line, then the lines that continue it.
using Item = std::vector<const char16_t *>;

// Entries are brace-initialised by position, so the three members must stay in this order. The
// texts are zero-terminated literals that live as long as the program, which is why bare pointers
// are enough.
struct Block {
    const char16_t *version;
    std::vector<Item> items;
    // An entry that gives no third value is followed by two empty lines; version 0.150 sets 1 and
    // so stands closer to the one below it.
    int emptyLinesAfter = 2;
};

// clang-format off
const std::vector<Block> kHistory = {
    {u"Version 0.152 / 07.01.2005", {
        {u"- Nun mehrere Quell-MP3-Verzeichnisse möglich (einfach die verschiedenen Pfade mehrzeilig in den Einstellungen eingeben)"}}},
    {u"Version 0.151 / 28.11.2004", {
        {u"- Grafische Buttons"}}},
    {u"Version 0.150 / 22.07.2004", {
        {u"- Zweitplayliste als Einschlafplayliste oder Zusammenstellung nun verfügbar! Einfügen der Lieder per Drag&Drop aus der Hauptplayliste"},
        {u"- Schnellsuche um Suche nach Albumtitel erweitert (Eingabe des Suchwortes während der Focus auf der Hauptplayliste liegt)"}},
        1},
    {u"Version 0.148 / 22.07.2003", {
        {u"- Button Prio Report zur besseren Übersicht über die vergebenen Prioritäten"}}},
    {u"Version 0.147 / 28.02.2003", {
        {u"- Integration der Bibliothek \"MP3Probe.dll\" zur Analyse der MP3-Dateien:",
         u"MPProbe Funktionen: Durchschnittliche Bitrate, Bitrate-Verteilungs-Histogram ",
         u"MPProbe Aktivierung: \"MP3Probe.dll\" einfach in Windows oder Player Verzeichnis legen... "},
        {u"- Automatische Prüfung auf neues Update gemäß Updateeinstellungen!"},
        {u"- Erste Version eines benutzerdefinierbaren Slider Steuerelements."}}},
    {u"Version 0.146 / 15.02.2003", {
        {u"- Player Hintergrundbild nun einstellbar!"}}},
    {u"Version 0.145 / 27.01.2003", {
        {u"- Anpassen der Farben des Players nun verfügbar!"},
        {u"- Abspeichern und Laden der Farbeinstellungen mit bis zu 99 Presets möglich!"}}},
    {u"Version 0.144 / 25.01.2003", {
        {u"- Automatisches Internetupdate nun verfügbar!"}}},
    {u"Version 0.140 / 17.01.2003", {
        {u"- Neue Windows Shutdownfunktion für Sleepmode eingebaut."},
        {u"- Erste Veränderungen der Farben der Oberfläche möglich (bisher ohne Abspeichern)."}}},
    {u"Version 0.139 / 18.11.2002", {
        {u"- Korrektur der Liedprioritäten: 5=100%, 4=70%, 3=40%, 2=20%, 1=10%, 0=0% Chance ausgewählt zu werden."}}},
    {u"Version 0.137 / 18.08.2002", {
        {u"- Previous Button aktiviert: Die letzen 20 Songs werden gespeichert. Bei Änderungen an der Playliste wird die Previousliste zurückgesetzt."},
        {u"- Anzeige des Titels und der Prio des aktuellen Lieds im Trayicon."}}},
    {u"Version 0.135 / 15.08.2002", {
        {u"- Sleepmode: Nach aktivieren des Sleepmodes fährt Windows automatisch nach Ablauf der eingestellten Zeit herunter! (geht nur unter Windows 9x)"}}},
    {u"Version 0.134 / 07.08.2002", {
        {u"- Commandozeilenparameterunterstützung hinzugefügt:",
         u"/start = Startet den KivaMP3Player! zum Beispiel vom Windows Autostart heraus nur im Tray sichtbar.",
         u"/play = fängt beim Starten sofort an das nächste Lied laufenzulassen."},
        {u"- Newsbereich hinzugefügt!"}}},
    {u"Version 0.131 / 28.07.2002", {
        {u"- Erste lauffähige Version vorgestellt"}}},
};
// clang-format on

} // namespace

QString newsText()
{
    QStringList lines;
    for (const Block &block : kHistory) {
        // Version 0.151 gives five lines: "---- Version 0.151 / 28.11.2004 ----------------", an
        // empty one, "- Grafische Buttons" and two empty ones.
        lines << QStringLiteral("---- ") + QString::fromUtf16(block.version)
                     + QStringLiteral(" ----------------");
        for (const Item &item : block.items) {
            // The empty line goes before an item, the first one included, but not between the
            // lines of one item: the first item of version 0.147 keeps its three lines together.
            lines << QString();
            for (const char16_t *line : item)
                lines << QString::fromUtf16(line);
        }
        for (int i = 0; i < block.emptyLinesAfter; ++i)
            lines << QString();
    }
    // The last block is followed by nothing.
    lines.resize(lines.size() - kHistory.back().emptyLinesAfter);
    // The resize above drops the two empty lines of version 0.131; its back() needs at least one
    // entry in the table.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace kiva
