#include "SongListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kiva {

namespace {

// Letters that reach far above and below the line: capitals with accents
// and dots, descenders.
const QString kTallLetters = QStringLiteral("ÄÖÜÅÂÉÈÑÇgjpqy");

// Rows as high as the font's tallest letters reach: the dots of "Ä" rise
// above the ascent many fonts report, and a row cuts off what leaves it.
class SongRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        const QRect ink = metrics.boundingRect(kTallLetters);
        const int above = std::max(0, -ink.top() - metrics.ascent());
        const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
        // The text stands in the middle of its row: room on both sides.
        size.setHeight(size.height() + 2 * std::max(above, below));
        return size;
    }
};

} // namespace

SongListView::SongListView(QWidget *parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row is one line of the same font: the view never measures the
    // whole of a huge list.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new SongRowDelegate(this));
}

void SongListView::setDragSource(bool on)
{
    setDragEnabled(on);
}

void SongListView::setDropTarget(bool on)
{
    dropTarget_ = on;
    setAcceptDrops(on);
    // The viewport is a widget of its own and the one a drag passes over, so it must accept drops
    // too.
    viewport()->setAcceptDrops(on);
}

void SongListView::selectAlone(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // The view's own way to set the current entry is the one that also
    // moves its anchor; whatever keys are held, it selects the entry alone.
    selectingAlone_ = true;
    setCurrentIndex(model()->index(row, 0));
    selectingAlone_ = false;
}

QItemSelectionModel::SelectionFlags SongListView::selectionCommand(const QModelIndex &index,
                                                                   const QEvent *event) const
{
    if (selectingAlone_)
        return QItemSelectionModel::ClearAndSelect;
    return QListView::selectionCommand(index, event);
}

bool SongListView::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the number pad carries KeypadModifier; without removing it, Alt with that key would
    // fail the exact comparison below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The order matters: the play rule takes Enter with any modifiers, so Alt+Enter must be tested
    // before it. In the same way Ctrl+A comes before the quick search, which would take the A.
    if (rules_.testFlag(Id3Key) && enter && mods == Qt::AltModifier) {
        emit id3Requested();
    } else if (rules_.testFlag(SkipKey) && key == Qt::Key_Space) {
        emit skipRequested();
    } else if (rules_.testFlag(DeleteKey) && key == Qt::Key_Delete) {
        emit deleteRequested();
    } else if (rules_.testFlag(PlayKey) && enter) {
        emit playRequested();
    } else if (rules_.testFlag(ContinueSearchKey) && key == Qt::Key_F3) {
        emit continueSearchRequested();
    } else if (rules_.testFlag(SelectAllKey) && key == Qt::Key_A && mods == Qt::ControlModifier) {
        selectAll();
    } else if (rules_.testFlag(QuickSearchKey)
               && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))) {
        // Qt's key codes of letters are their upper-case characters.
        emit quickSearchRequested(QChar(key));
    } else {
        return false;
    }
    return true;
}

void SongListView::keyPressEvent(QKeyEvent *event)
{
    if (rules_ && model() && model()->rowCount() == 0) {
        event->accept();
        return;
    }
    if (rules_ && handleKey(event)) {
        event->accept();
        return;
    }
    const QPersistentModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before)
        emit currentMovedByKey();
}

void SongListView::mousePressEvent(QMouseEvent *event)
{
    // A right press is not passed to QListView, so the selection and the current entry stay as
    // they are.
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            emit rightClicked(index.row(), viewport()->mapToGlobal(event->position().toPoint()));
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void SongListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

void SongListView::startDrag(Qt::DropActions supportedActions)
{
    // The drag carries the current entry alone, even when several are selected.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    auto *data = new QMimeData;
    data->setText(current.data(Qt::DisplayRole).toString());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The result is not used, so no row is removed here, even if the target reports a move.
    drag->exec(supportedActions | Qt::CopyAction, Qt::CopyAction);
}

void SongListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropTarget_ && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SongListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropTarget_ && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SongListView::dropEvent(QDropEvent *event)
{
    if (!dropTarget_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit textDropped(event->mimeData()->text(), event->position().toPoint(), event->dropAction());
}

} // namespace kiva
