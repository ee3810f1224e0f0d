#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kiva {

class PlayerState;
class Playlists;
class SecondPlaylist;
class SkinControl;
class SongListView;
class TextLine;

// The second playlist window ("Playliste 2"): a view of list 2, its file,
// its status line and the switch that shuts the computer down at its end.
// Closing it only hides it.
class KivaMP3Playlist2 : public QWidget {
    Q_OBJECT
public:
    KivaMP3Playlist2(SecondPlaylist &logic, Playlists &lists, PlayerState &player, TextLine &fileName2,
                     QWidget *parent = nullptr);

    SongListView *FPlaylist = nullptr;
    QLineEdit *FActPlaylist = nullptr;
    QLineEdit *FStatus = nullptr;
    QCheckBox *ShutdownOnPL2End = nullptr;
    QLabel *Label1 = nullptr;
    SkinControl *BPLOpen = nullptr;
    SkinControl *BPLSave = nullptr;

    // The row a drop at a point of the list view's viewport inserts at: the
    // entry under the pointer, or the end below the last one.
    int dropRowAt(const QPoint &viewportPos) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void dropped(const QString &text, const QPoint &viewportPos, Qt::DropAction action);

    SecondPlaylist &logic_;
    Playlists &lists_;
};

} // namespace kiva
