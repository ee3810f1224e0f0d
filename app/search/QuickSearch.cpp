/*
 * Searches list 1 from top to bottom for the first match and selects it. PrcQuickSearch turns the
 * mode word into a Mode, works out the range and lets findFrom scan it, over TitleList for titles
 * or over the paths in SongList for album folders. A position counts for both lists alike. Text,
 * mode and NextSearchStart stay behind in the object, and continueLastSearch goes on from them.
 */
#include "QuickSearch.h"

#include "CaseFold.h"
#include "platform/Dialogs.h"
#include "playlist/Playlists.h"

#include <algorithm>

namespace kiva {

namespace {

enum class Mode { Index, Fulltext, Album };

// The folder that holds the song: the text between the last two separators
// of the entry; empty when the entry has fewer than two.
bool albumFolder(QStringView entry, QChar separator, QStringView &folder)
{
    // With "/" as separator, "/m/Abba/x.mp3" has last = 7 and before = 2, which gives the four
    // characters "Abba".
    const qsizetype last = entry.lastIndexOf(separator);
    if (last <= 0)
        return false;
    const qsizetype before = entry.first(last).lastIndexOf(separator);
    if (before < 0)
        return false;
    folder = entry.sliced(before + 1, last - before - 1);
    return true;
}

// The first position from start to count - 1 whose entry matches, or -1.
qsizetype findFrom(const Playlists &lists, Mode mode, std::u16string_view text, qsizetype start, qsizetype count)
{
    // Only the list's side is folded here, so text must arrive folded already.
    CaseFolder folder;
    if (mode == Mode::Album) {
        const QChar separator = platform::separator(lists.pathStyle);
        for (qsizetype i = start; i < count; ++i) {
            QStringView name;
            if (albumFolder(lists.SongList.at(i), separator, name)
                && folder.fold(name).find(text) != std::u16string_view::npos)
                return i;
        }
        return -1;
    }
    for (qsizetype i = start; i < count; ++i) {
        const std::u16string_view title = folder.fold(lists.TitleList.at(i));
        // An empty text matches every title, so the entry at start is the hit.
        if (mode == Mode::Index ? title.starts_with(text) : title.find(text) != std::u16string_view::npos)
            return i;
    }
    return -1;
}

} // namespace

QuickSearch::QuickSearch(Playlists &lists, TextLine &status, platform::Dialogs &dialogs, QObject *parent)
    : QObject(parent), lists_(lists), status_(status), dialogs_(dialogs)
{
}

void QuickSearch::reportUnknownMode()
{
    dialogs_.message(QStringLiteral("Fehler"));
}

void QuickSearch::PrcQuickSearch(const QString &searchText, const QString &mode, bool continueSearch)
{
    // Stored before the mode is checked, so a refused search is remembered too. continueLastSearch
    // passes these very members in, and assigning them to themselves changes nothing.
    LastSearchText = searchText;
    LastSearchMode = mode;

    Mode m;
    if (mode == kIndex)
        m = Mode::Index;
    else if (mode == kFulltext)
        m = Mode::Fulltext;
    else if (mode == kAlbum)
        m = Mode::Album;
    else {
        reportUnknownMode();
        return;
    }

    // Only entries the list shows can be found: an empty playlist's one
    // empty element is no song.
    const QStringList &searched = m == Mode::Album ? lists_.SongList : lists_.TitleList;
    const qsizetype count = std::min<qsizetype>(searched.size(), lists_.view(1).count());
    // After a hit on the last entry, start equals count and the scan ends at once with a miss.
    const qsizetype start = continueSearch ? std::max<qsizetype>(NextSearchStart, 0) : 0;
    const qsizetype hit = findFrom(lists_, m, foldedCopy(searchText), start, count);

    const QString quote = QStringLiteral("\"");
    if (hit < 0) {
        status_.setText(QStringLiteral("Kein Suchergebnis für ") + quote + searchText + quote + QStringLiteral("!"));
        return;
    }
    lists_.SelectSong(int32_t(hit), 1);
    if (m == Mode::Album)
        status_.setText(quote + searchText + QStringLiteral(" gefunden ---> ") + lists_.SongList.at(hit).chopped(2));
    else
        status_.setText(quote + searchText + QStringLiteral(" gefunden!"));
    // A hit at 4 stores 5. A miss returns earlier and leaves the value alone. It is set before the
    // signal, so a receiver can already continue the search.
    NextSearchStart = int32_t(hit + 1);
    emit found(int(hit));
}

} // namespace kiva
