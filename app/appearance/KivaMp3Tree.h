#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace kiva {

// The directory chooser: a list of places (the home directory and the
// mounted file systems) and the directories below the chosen one. OK hands
// the chosen directory over and closes the window, which then destroys
// itself.
class KivaMp3Tree : public QWidget {
    Q_OBJECT
public:
    explicit KivaMp3Tree(QWidget *parent = nullptr);
    ~KivaMp3Tree() override;

    QComboBox *Drive1 = nullptr;
    QTreeView *Dir1 = nullptr;
    QPushButton *BOK = nullptr;

    // Shows the directories below a place, adding it to Drive1 when it is
    // not listed.
    void showPlace(const QString &path);
    // The directory selected in Dir1, or the place itself when none is.
    QString chosenDirectory() const;

signals:
    void chosen(const QString &directory);

private:
    void BOK_Click();

    QFileSystemModel *model_ = nullptr;
};

} // namespace kiva
