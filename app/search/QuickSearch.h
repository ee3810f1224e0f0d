#pragma once

#include "platform/TextLine.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace kiva {

namespace platform { class Dialogs; }
class Playlists;

// The quick search in playlist 1: finds the next entry whose title begins
// with or contains a text, or whose album folder contains it, selects it
// and reports in the status line. Letter case is ignored.
class QuickSearch : public QObject {
    Q_OBJECT
public:
    // The mode words.
    static inline const QString kIndex = QStringLiteral("index");       // title begins with the text
    static inline const QString kFulltext = QStringLiteral("fulltext"); // title contains the text
    static inline const QString kAlbum = QStringLiteral("album");       // album folder contains the text

    QuickSearch(Playlists &lists, TextLine &status, platform::Dialogs &dialogs, QObject *parent = nullptr);

    // The last search, for continuing it; empty until the first search.
    QString LastSearchText;
    QString LastSearchMode;
    // Where a continued search starts: after the last hit.
    int32_t NextSearchStart = 0;

    // Searches from the start of the list, or with continueSearch from
    // after the last hit; never wraps around to the top.
    void PrcQuickSearch(const QString &searchText, const QString &mode, bool continueSearch);
    // The last search once more, from after its hit.
    void continueLastSearch() { PrcQuickSearch(LastSearchText, LastSearchMode, true); }
    // The message box of a search asked without a known mode.
    void reportUnknownMode();

signals:
    // The entry at position was found and selected.
    void found(int position);

private:
    Playlists &lists_;
    TextLine &status_;
    platform::Dialogs &dialogs_;
};

} // namespace kiva
