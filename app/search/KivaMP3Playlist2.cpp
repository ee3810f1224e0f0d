/*
 * Lays out the second playlist window and wires it up. The list view works on the model and
 * selection that Playlists keeps for list 2, so the window holds no songs of its own; the two text
 * fields follow text lines, and the check box and the player state keep each other up to date.
 * Buttons, keys and double clicks go straight to SecondPlaylist. A drop first passes through this
 * window, which turns the pointer's position into a row and into twips.
 */
#include "KivaMP3Playlist2.h"

#include "SecondPlaylist.h"
#include "appearance/AccessibleNames.h"
#include "appearance/ChoiceControls.h"
#include "appearance/ClickLabel.h"
#include "appearance/LineViews.h"
#include "appearance/SkinControl.h"
#include "platform/TextLine.h"
#include "playback/PlayerState.h"
#include "playlist/Playlists.h"
#include "playlist/SongListView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kiva {

namespace {

// The field is read-only because its text comes from the program; the user can still select and
// copy it.
QLineEdit *makeField(const char *name, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setReadOnly(true);
    return f;
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent, which then still owns it.
// logic and lists are kept as references and must outlive the window.
KivaMP3Playlist2::KivaMP3Playlist2(SecondPlaylist &logic, Playlists &lists, PlayerState &player,
                                   TextLine &fileName2, QWidget *parent)
    : QWidget(parent, Qt::Window), logic_(logic), lists_(lists)
{
    setObjectName(QStringLiteral("KivaMP3Playlist2"));
    setWindowTitle(QStringLiteral("Playliste 2"));
    // Shown beside the main window, which keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);

    FPlaylist = new SongListView(this);
    FPlaylist->setObjectName(QStringLiteral("FPlaylist"));
    FPlaylist->setModel(&lists.view(2));
    // Has to follow setModel, which gives the view a new selection model of its own and would
    // replace the shared one.
    FPlaylist->setSelectionModel(&lists.selection(2));
    FPlaylist->setKeyRules(SongListView::SkipKey | SongListView::DeleteKey | SongListView::PlayKey
                           | SongListView::SelectAllKey);
    FPlaylist->setDragSource(true);
    FPlaylist->setDropTarget(true);
    FPlaylist->setMinimumSize(260, 300);
    layout->addWidget(FPlaylist, 1);

    FActPlaylist = makeField("FActPlaylist", this);
    layout->addWidget(FActPlaylist);

    auto *shutdownRow = new QHBoxLayout;
    ShutdownOnPL2End = new QCheckBox(this);
    ShutdownOnPL2End->setObjectName(QStringLiteral("ShutdownOnPL2End"));
    auto *caption = new ClickLabel(QStringLiteral("PC herunterfahren bei Playlist Ende"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    // The label is the check box's caption: a click on it turns the box over.
    connect(caption, &ClickLabel::clicked, ShutdownOnPL2End, &QCheckBox::click);
    Label1 = caption;
    shutdownRow->addWidget(ShutdownOnPL2End);
    shutdownRow->addWidget(Label1, 1);
    layout->addLayout(shutdownRow);

    auto *buttons = new QHBoxLayout;
    BPLOpen = makeTabSkinButton(QStringLiteral("BPLOpen"), QStringLiteral("Öffnen"), this);
    BPLSave = makeTabSkinButton(QStringLiteral("BPLSave"), QStringLiteral("Speichern"), this);
    buttons->addWidget(BPLOpen);
    buttons->addWidget(BPLSave);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    FStatus = makeField("FStatus", this);
    layout->addWidget(FStatus);

    nameControls(this, {
        {FPlaylist, QStringLiteral("Playliste 2")},
        {FActPlaylist, QStringLiteral("Aktuelle Playliste")},
        {FStatus, QStringLiteral("Status")},
        {ShutdownOnPL2End, Label1->text()},
    });

    bindLine(fileName2, FActPlaylist);
    bindLine(logic.status, FStatus);
    // Set before toggled is connected, so that taking over the stored state is not sent back to
    // the player as a user's change.
    ShutdownOnPL2End->setChecked(player.ShutdownOnPL2End);
    // Comparing first keeps a toggle that only repeats the player's state from setting it again.
    // The player is the context object, so the connection ends with it and the captured reference
    // is not used afterwards.
    connect(ShutdownOnPL2End, &QCheckBox::toggled, &player, [&player](bool on) {
        if (on != player.ShutdownOnPL2End)
            player.setShutdownOnPL2End(on);
    });
    connect(&player, &PlayerState::shutdownOnPL2EndChanged, ShutdownOnPL2End,
            [this](bool on) { showChecked(ShutdownOnPL2End, on); });

    connect(BPLOpen, &SkinControl::Click, &logic, &SecondPlaylist::open);
    connect(BPLSave, &SkinControl::Click, &logic, &SecondPlaylist::save);
    // The buttons' normal faces come back when the mouse is over the window.
    resetHoverOnMouseMove(this);
    connect(FPlaylist, &SongListView::listDoubleClicked, &logic, &SecondPlaylist::doubleClicked);
    // Enter plays the entry as a double click does, list 2 becoming active.
    connect(FPlaylist, &SongListView::playRequested, &logic, &SecondPlaylist::doubleClicked);
    connect(FPlaylist, &SongListView::skipRequested, &logic, &SecondPlaylist::skip);
    connect(FPlaylist, &SongListView::deleteRequested, &logic, &SecondPlaylist::deleteSelected);
    connect(FPlaylist, &SongListView::textDropped, this, &KivaMP3Playlist2::dropped);
    // The request is ignored while the window is hidden.
    connect(&lists, &Playlists::focusRequested, this, [this](int nr) {
        if (nr == 2 && FPlaylist->isVisible())
            FPlaylist->setFocus();
    });
    // The selection belongs to Playlists and not to this window; with FPlaylist as context the
    // connection goes when the view does. Without a valid current entry, the list stays where it
    // is scrolled.
    connect(&lists.selection(2), &QItemSelectionModel::currentChanged, FPlaylist, [this](const QModelIndex &current) {
        if (current.isValid())
            FPlaylist->scrollTo(current);
    });
    connect(&lists, &Playlists::songSelected, FPlaylist, [this](int nr, int row) {
        if (nr == 2)
            FPlaylist->selectAlone(row);
    });
}

int KivaMP3Playlist2::dropRowAt(const QPoint &viewportPos) const
{
    const QAbstractItemModel *model = FPlaylist->model();
    // An empty list has no first row whose rectangle could give the x position below.
    if (model->rowCount() == 0)
        return 0;
    // Rows span the list's width; only the height decides, with the list's
    // scroll position taken into account.
    const int x = FPlaylist->visualRect(model->index(0, 0)).center().x();
    // The pointer's own x is left out, so a drop beside a short title still finds its row. With 10
    // entries, a point below the last one finds none and gives 10, which appends.
    const QModelIndex under = FPlaylist->indexAt(QPoint(x, viewportPos.y()));
    return under.isValid() ? under.row() : model->rowCount();
}

void KivaMP3Playlist2::dropped(const QString &text, const QPoint &viewportPos, Qt::DropAction action)
{
    // Twips: 1440 to the inch.
    const double twipsX = 1440.0 / FPlaylist->logicalDpiX();
    const double twipsY = 1440.0 / FPlaylist->logicalDpiY();
    // Read before the drop, because displaying the list again can move the scroll bar.
    const int scrolled = FPlaylist->verticalScrollBar()->value();
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so x = 40 is passed on as 600. The row is found
    // while the view still shows the list as the user saw it.
    logic_.drop(text, dropRowAt(viewportPos), int32_t(action), viewportPos.x() * twipsX, viewportPos.y() * twipsY);
    // The list is shown anew; the rows the user dropped onto stay in sight.
    FPlaylist->doItemsLayout();
    // A scroll bar cuts a value to its range, so the layout above must first have fitted the range
    // to the new rows.
    FPlaylist->verticalScrollBar()->setValue(scrolled);
}

void KivaMP3Playlist2::closeEvent(QCloseEvent *event)
{
    // Refusing the event leaves the hiding to the line below, and the window object can be shown
    // again with its connections intact.
    event->ignore();
    hide();
    logic_.closedByUser();
}

} // namespace kiva
