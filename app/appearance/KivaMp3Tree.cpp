/*
 * Lets the user pick a directory: Drive1 chooses a place and Dir1 browses below it through one
 * shared file system model. A change of Drive1's text gives the tree a new root and clears its
 * selection, so the answer falls back to the place itself. OK reads that answer, emits it and
 * closes the window.
 */
#include "KivaMp3Tree.h"

#include "AccessibleNames.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace kiva {

namespace {

// The home directory first: that is where music usually lies.
QStringList places()
{
    QStringList out{QDir::homePath()};
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            roots << volume.rootPath();
    }
    // Sorted, so the order doesn't depend on how the system reports its mounts. The check below
    // keeps a home directory that is itself a mount point from appearing twice.
    roots.sort();
    for (const QString &root : roots) {
        if (!out.contains(root))
            out << root;
    }
    return out;
}

} // namespace

KivaMp3Tree::KivaMp3Tree(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("KivaMp3Tree"));
    setWindowTitle(QStringLiteral("Kiva MP3 Player!"));
    setAttribute(Qt::WA_DeleteOnClose);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->addItems(places());

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);

    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(model_);
    Dir1->setHeaderHidden(true);
    // Column 0 holds the name; size, type and date are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);

    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addWidget(Dir1, 1);
    layout->addWidget(BOK, 0, Qt::AlignRight);
    nameControls(this, {{Drive1, QStringLiteral("Laufwerk")}, {Dir1, QStringLiteral("Verzeichnisse")}});
    resize(320, 400);

    connect(Drive1, &QComboBox::currentTextChanged, this, [this](const QString &place) {
        Dir1->setRootIndex(model_->setRootPath(place));
        // Without this, chosenDirectory() could still return a directory picked under the previous
        // place.
        Dir1->setCurrentIndex({});
    });
    connect(BOK, &QPushButton::clicked, this, &KivaMp3Tree::BOK_Click);

    // addItems() selected the first entry before the signal was connected, so the first root is
    // set here.
    if (Drive1->count() > 0)
        Dir1->setRootIndex(model_->setRootPath(Drive1->currentText()));
}

KivaMp3Tree::~KivaMp3Tree() = default;

void KivaMp3Tree::showPlace(const QString &path)
{
    int row = Drive1->findText(path);
    if (row < 0) {
        Drive1->addItem(path);
        row = Drive1->count() - 1;
    }
    // Selecting the row that is already current emits no signal, so the tree gets its root
    // directly.
    if (row == Drive1->currentIndex())
        Dir1->setRootIndex(model_->setRootPath(path));
    else
        Drive1->setCurrentIndex(row);
}

QString KivaMp3Tree::chosenDirectory() const
{
    const QModelIndex current = Dir1->currentIndex();
    if (current.isValid())
        return QDir::toNativeSeparators(model_->filePath(current));
    return QDir::toNativeSeparators(Drive1->currentText());
}

void KivaMp3Tree::BOK_Click()
{
    emit chosen(chosenDirectory());
    close();
}

} // namespace kiva
