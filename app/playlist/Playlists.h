#pragma once

#include "SongListModel.h"
#include "platform/TextLine.h"
#include "platform/PathStyle.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QStringList>
#include <cstdint>

namespace kiva {

namespace platform { class Clock; }

// A playlist file as read, before a list shows it: what reading found, made
// on any thread without touching a list (Playlists::showPlaylist shows it).
struct PlaylistRead {
    QString fileName;
    // Set when the file could not be read: the status text, and no list
    // is to be touched.
    QString unreadable;
    // The zero-based file line whose entry is no song, with the reason; -1 when
    // every line is a song.
    qsizetype badLine = -1;
    QString badLineReason;
    QStringList lines;
    QStringList names; // the song name of each line
    double seconds = 0; // how long the reading took
};

// How the lines and names of a read are held: each string in memory of its
// own, or all of them over one block of text that is kept until the program
// ends (see splitPlaylistLinesKept); that is many times faster for a huge
// playlist, and meant for the one read at start.
enum class LineStorage { Own, KeptBlock };

// Reads a playlist file: each line, its song name, and the time it took.
PlaylistRead readPlaylistFile(const QString &fileName, platform::PathStyle style, const platform::Clock &clock,
                              LineStorage storage = LineStorage::Own);

// The two playlists of the program: their song lists, the titles of list 1,
// the visible items and selections the list views show, and the operations
// that read, show and select them. An empty playlist is a list of one empty
// string. A playlist number of 1 means list 1, any other value list 2.
class Playlists : public QObject {
    Q_OBJECT
public:
    Playlists(const platform::Clock &clock, TextLine &status, QObject *parent = nullptr);

    QStringList SongList{QString()};
    QStringList TitleList{QString()};
    QStringList SongList2{QString()};
    bool PlaylistChanged = false;
    // The same for list 2: dropped or deleted entries not saved yet.
    bool PlaylistChanged2 = false;

    bool &changed(int nr) { return nr == 1 ? PlaylistChanged : PlaylistChanged2; }
    bool changed(int nr) const { return nr == 1 ? PlaylistChanged : PlaylistChanged2; }

    QStringList &songs(int nr) { return nr == 1 ? SongList : SongList2; }
    const QStringList &songs(int nr) const { return nr == 1 ? SongList : SongList2; }
    SongListModel &view(int nr) { return nr == 1 ? view1_ : view2_; }
    QItemSelectionModel &selection(int nr) { return nr == 1 ? selection1_ : selection2_; }

    // Whether the song list holds no song (only the one empty element).
    bool isEmpty(int nr) const;
    void resetList(int nr);

    // Reads a playlist file into list nr and its view; returns the status text.
    QString FuncReadPlaylistAndDisplay(const QString &fileName, bool clear, int16_t nr);
    // Shows a file read before in list nr and its view; returns the status text.
    QString showPlaylist(const PlaylistRead &read, bool clear, int16_t nr);
    // Rebuilds the view of list nr (and TitleList for list 1) from its songs.
    void FuncDisplayPlaylist(bool clear, int16_t nr);
    // Selects exactly one entry of the view of list nr and makes it the
    // current entry; a list view moves its selection anchor there too.
    // Announced with songSelected.
    void SelectSong(int32_t toSelect, int16_t nr);
    // The rows of the view of list nr that are selected, ascending.
    QList<int> selectedRows(int nr);

    // "OK", or the error text for a file that cannot be opened in mode
    // (1 reading, 2 writing, 8 appending).
    static QString FuncCheckFile(const QString &fileName, int mode);

    platform::PathStyle pathStyle = platform::nativePathStyle();

    // The list the transport, the draw and the end of a song act on: 1 or 2.
    int activeList() const { return activeList_; }
    void setActiveList(int nr);

    // Asks the list view of list nr to take the keyboard focus.
    void requestFocus(int nr) { emit focusRequested(nr); }
    // Positions in list 1 no longer name the songs they named (built,
    // updated, opened, entries deleted).
    void announceList1Reordered() { emit list1Reordered(); }
    // List 2 holds other songs now (opened, entries deleted): its current
    // position names none of them.
    void announceList2Reordered() { emit list2Reordered(); }
    // An entry was put into list 2 at row; the entries from there on moved
    // one down.
    void announceList2Inserted(int row) { emit list2Inserted(row); }
    // The entries of list nr changed (any of them, a priority too).
    void announceSongsChanged(int nr) { emit songsChanged(nr); }

signals:
    void focusRequested(int nr);
    void activeListChanged(int nr);
    void list1Reordered();
    void list2Reordered();
    void list2Inserted(int row);
    // The program selected entry row of list nr alone, on purpose
    // (SelectSong): a song that starts, a search hit. Not the entry a list
    // takes by itself with the keyboard focus.
    void songSelected(int nr, int row);
    void songsChanged(int nr);

private:
    const platform::Clock &clock_;
    TextLine &status_;
    int activeList_ = 1;
    SongListModel view1_;
    SongListModel view2_;
    QItemSelectionModel selection1_{&view1_};
    QItemSelectionModel selection2_{&view2_};
};

} // namespace kiva
