#include "MainWindow.h"

#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>

namespace kiva {

namespace {

const QString kSettings = QStringLiteral("Settings");

QLineEdit *makeField(const char *name, bool readOnly, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setReadOnly(readOnly);
    return f;
}

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A stored playlist name of "0" or nothing means no playlist.
bool namesPlaylist(const QString &stored)
{
    return !stored.isEmpty() && stored != QLatin1String("0");
}

} // namespace

KivaMP3PlayerMain::KivaMP3PlayerMain(const platform::Platform &platform,
                                     platform::SettingsStore &settings, QWidget *parent)
    : QMainWindow(parent),
      playlists(*platform.clock, status),
      platform_(platform),
      settings_(settings)
{
    setObjectName(QStringLiteral("KivaMP3PlayerMain"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player!"));
    buildControls();

    connect(&status, &TextLine::textChanged, this, [this](const QString &t, bool repaintNow) {
        FStatus->setText(t);
        FStatus->setCursorPosition(0);
        if (repaintNow)
            FStatus->repaint();
    });
    connect(&test, &TextLine::textChanged, FTest, [this](const QString &t) { FTest->setText(t); });
    connect(&test2, &TextLine::textChanged, FTest2, [this](const QString &t) { FTest2->setText(t); });
    connect(&playlists, &Playlists::focusRequested, this, [this](int nr) {
        if (nr == 1)
            FPlaylist->setFocus();
    });
}

KivaMP3PlayerMain::~KivaMP3PlayerMain() = default;

void KivaMP3PlayerMain::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);

    auto *paths = new QGridLayout;
    FActPlaylist = makeField("FActPlaylist", true, central);
    FBrowsePath = makeField("FBrowsePath", true, central);
    paths->addWidget(makeLabel("Label1", QStringLiteral("Aktuelle Playliste:"), central), 0, 0);
    paths->addWidget(FActPlaylist, 0, 1);
    paths->addWidget(makeLabel("Label2", QStringLiteral("MP3s suchen in..."), central), 1, 0);
    paths->addWidget(FBrowsePath, 1, 1);
    layout->addLayout(paths);

    FPlaylist = new QListView(central);
    FPlaylist->setObjectName(QStringLiteral("FPlaylist"));
    FPlaylist->setModel(&playlists.view(1));
    FPlaylist->setSelectionModel(&playlists.selection(1));
    FPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FPlaylist->setUniformItemSizes(true);
    FPlaylist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPlaylist->setMinimumSize(420, 300);
    connect(&playlists.selection(1), &QItemSelectionModel::currentChanged, FPlaylist,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    FPlaylist->scrollTo(current);
            });
    layout->addWidget(FPlaylist, 1);

    FStatus = makeField("FStatus", true, central);
    FTest = makeField("FTest", false, central);
    FTest2 = makeField("FTest2", false, central);
    layout->addWidget(FStatus);
    layout->addWidget(FTest);
    layout->addWidget(FTest2);

    Version = makeLabel("Version", QStringLiteral("Version x"), central);
    Version->setToolTip(QStringLiteral("Hide in Tray"));
    layout->addWidget(Version, 0, Qt::AlignRight);
}

void KivaMP3PlayerMain::load(bool show)
{
    runStartupSequence(show);
}

// The start-up sequence, step by step in its fixed order. A failing step ends
// the sequence with a message naming the step; the window stays loaded.
void KivaMP3PlayerMain::runStartupSequence(bool show)
{
    int step = 0;
    try {
        step = 1;
        Version->setText(QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor));

        step = 3;
        ScrollWidth = 43;

        step = 10;
        playlists.PlaylistChanged = false;
        player.PlayMode = 0;
        playlists.resetList(1);

        step = 11;
        const QString playlistFile = settings_.get(kSettings, QStringLiteral("PlaylistFile"), QStringLiteral("0"));
        const QString playlistFile2 = settings_.get(kSettings, QStringLiteral("PlaylistFile2"), QStringLiteral("0"));
        const QString musicDirectories = settings_.get(kSettings, QStringLiteral("UserMP3Directory"), QStringLiteral("0"));
        player.ShuffleStatus = settings_.getFlag(kSettings, QStringLiteral("ShuffleStatus"), false);
        player.CurrentIndex1 = settings_.getInt32(kSettings, QStringLiteral("CurrentPlaylistPosition"), 0);
        WinampPath = settings_.get(kSettings, QStringLiteral("WinampPath"), QStringLiteral("0"));
        DialogLastpath = settings_.get(kSettings, QStringLiteral("DialogLastpath"),
                                       platform::defaultDialogDirectory());

        step = 14;
        QString loadStatus;
        firstRun = WinampPath == QLatin1String("0") || musicDirectories == QLatin1String("0")
                   || musicDirectories.isEmpty();
        if (!firstRun) {
            step = 142;
            FBrowsePath->setText(musicDirectories);

            step = 143;
            if (namesPlaylist(playlistFile)) {
                FActPlaylist->setText(playlistFile);
                loadStatus = playlists.FuncReadPlaylistAndDisplay(playlistFile, true, 1);
                playlists.SelectSong(player.CurrentIndex1, 1);
            } else {
                FActPlaylist->clear();
            }

            step = 145;
            playlists.resetList(2);

            step = 146;
            if (namesPlaylist(playlistFile2)) {
                PlaylistFile2 = playlistFile2;
                loadStatus = playlists.FuncReadPlaylistAndDisplay(playlistFile2, true, 2);
            } else {
                PlaylistFile2.clear();
            }
        }

        step = 16;
        if (show) {
            QMainWindow::show();
            repaint();
        }

        step = 18;
        status.setText(loadStatus);

        step = 20;
        if (isVisible())
            FPlaylist->setFocus();

        step = 22;
        if (playlists.view(1).count() > 0 && PlayAtStart && !firstRun)
            player.PlayMode = 1;
    } catch (const std::exception &e) {
        platform_.dialogs->message(QStringLiteral("Fehler in Player Form Load in Zeile ")
                                   + QString::number(step) + QStringLiteral(": ")
                                   + QString::fromUtf8(e.what()));
    }
}

} // namespace kiva
