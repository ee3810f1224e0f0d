#pragma once

#include <QChar>
#include <QListView>

namespace kiva {

// The list view of a song list: keys that act on the list, the right
// button, dragging an entry out as its display text, and taking dropped
// text. What each key does is the owner's business; the view only says
// which rule a key press met.
class SongListView : public QListView {
    Q_OBJECT
public:
    // The rules a key press is tried against, in this order.
    enum KeyRule {
        Id3Key = 0x01,            // Enter with exactly Alt
        SkipKey = 0x02,           // Space
        DeleteKey = 0x04,         // Delete
        PlayKey = 0x08,           // Enter
        ContinueSearchKey = 0x10, // F3
        SelectAllKey = 0x20,      // A with exactly Ctrl
        QuickSearchKey = 0x40,    // a letter A-Z or a digit
    };
    Q_DECLARE_FLAGS(KeyRules, KeyRule)

    explicit SongListView(QWidget *parent = nullptr);

    // With rules set, an empty list ignores every key.
    void setKeyRules(KeyRules rules) { rules_ = rules; }
    KeyRules keyRules() const { return rules_; }
    // Entries can be dragged out, offering their display text.
    void setDragSource(bool on);
    // Plain text can be dropped onto the list.
    void setDropTarget(bool on);
    // The entry the program chose (a song that starts, a search hit):
    // current, selected alone, and the anchor that Shift with an arrow key
    // or a click extends the selection from.
    void selectAlone(int row);

signals:
    void id3Requested();
    void skipRequested();
    void deleteRequested();
    void playRequested();
    void continueSearchRequested();
    // first: the typed character, letters in upper case.
    void quickSearchRequested(QChar first);
    // A left double click anywhere in the list, on an entry or below the last.
    void listDoubleClicked();
    // A key moved the current entry: the user chose it. (A click reports
    // itself as clicked.)
    void currentMovedByKey();
    // The right button went down on an entry.
    void rightClicked(int row, const QPoint &globalPos);
    // Text dropped at a point of the viewport.
    void textDropped(const QString &text, const QPoint &position, Qt::DropAction action);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    bool handleKey(QKeyEvent *event);

    KeyRules rules_;
    bool dropTarget_ = false;
    bool selectingAlone_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SongListView::KeyRules)

} // namespace kiva
