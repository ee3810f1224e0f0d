#pragma once

#include "platform/Defaults.h"

#include <QString>
#include <cstdint>

namespace kiva {

namespace platform {
class Dialogs;
class SettingsStore;
}
class Playlists;
class TextLine;

// The lines a window shows for the playlist commands.
struct PlaylistFields {
    TextLine &status;    // FStatus of the main window
    TextLine &fileName1; // FActPlaylist of the main window: the file of playlist 1
    TextLine &fileName2; // FActPlaylist of the second playlist window
};

// Opening playlist files into the two playlists and saving them, through the
// file dialogs. Each playlist remembers its file in its field and in the
// settings ("PlaylistFile", "PlaylistFile2"); neither may be saved over the
// other's file. A playlist number of 1 means list 1, any other list 2.
class PlaylistFiles {
public:
    enum class SaveOutcome { Saved, Cancelled, Failed };

    PlaylistFiles(Playlists &lists, PlaylistFields fields, platform::Dialogs &dialogs,
                  platform::SettingsStore &settings);

    // The folder the file dialogs start in, with its trailing "/"; it
    // follows every file a dialog returns.
    QString DialogLastpath = platform::defaultDialogDirectory();

    // Lets the user choose a file and reads it into playlist nr.
    void OpenPlaylist(int16_t nr);
    // Writes playlist nr to fileName, replacing the file in one step (in
    // place where its folder takes no temporary file); returns the status
    // text, which begins with "Fehler" when nothing was saved.
    QString FuncSavePlaylist(const QString &fileName, int16_t nr);
    // Lets the user choose a new file, writes playlist nr to it and makes it
    // the playlist's file; a file that could not be written is not recorded.
    SaveOutcome FuncSavePlaylistAs(int16_t nr);

    // The save command of either list (and the save on exit): to the
    // playlist's own file, or under a new name when it has none or when its
    // file is the other list's, which is never written over. The list's
    // changed flag is cleared only once the list was written.
    SaveOutcome SavePlaylist(int16_t nr);
    // The save-as command, with the same rule for the changed flag.
    SaveOutcome SavePlaylistAs(int16_t nr);

    // What the user decided about unsaved changes of a list that is about
    // to be closed or replaced.
    enum class Unsaved {
        GoOn,       // nothing unsaved, saved, or the user let the changes go
        Stay,       // the user cancelled: nothing may replace the list
        SaveFailed, // the user wanted it saved and it could not be written
    };
    // Asks whether to save list nr when it has unsaved changes, and saves it
    // on Yes.
    Unsaved askToSave(int16_t nr);
    // Writes list nr to a new file in folder (the settings folder), never
    // over the list's own file or an earlier copy; returns the file written,
    // or nothing with the reason in failure.
    QString saveRecoveryCopy(const QString &folder, int16_t nr, QString &failure);

    // Before playlist 1 is built anew: a list holding priorities other than
    // 5 asks whether to go on (updating keeps them), then the unsaved
    // changes are asked about. True when the build may replace the list.
    bool confirmBuild();

    // Our own playlists, and those of other players: M3U and M3U8 open,
    // M3U8 is written for a name that ends so.
    static const QString kOpenFilter;
    static const QString kSaveFilter;

private:
    bool save(const QString &fileName, int16_t nr, QString &statusText);
    TextLine &fileNameOf(int16_t nr) const { return nr == 1 ? fields_.fileName1 : fields_.fileName2; }
    // Whether fileName is the other list's file: the same name, or the same
    // file reached by another name.
    bool isOtherListsFile(int16_t nr, const QString &fileName) const;
    // The message when nr would be written over the other list's file.
    void refuseOtherListsFile(int16_t nr);
    void recordFile(int16_t nr, const QString &fileName);
    void followDialog(const QString &chosen);

    Playlists &lists_;
    PlaylistFields fields_;
    platform::Dialogs &dialogs_;
    platform::SettingsStore &settings_;
};

} // namespace kiva
