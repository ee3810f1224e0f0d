/*
 * Serves the names of a song list to a view as numbered rows. The methods that change names_ wrap
 * the change in Qt's matching begin and end calls, so that attached views and selections learn of
 * it; the number is not stored but put in front by itemText when data is asked for a row.
 */
#include "SongListModel.h"

namespace kiva {

int SongListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(names_.size());
}

QString SongListModel::itemText(qsizetype row) const
{
    return QString::number(row + 1) + QLatin1String(". ") + names_.at(row);
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= names_.size())
        return {};
    if (role == Qt::DisplayRole)
        return itemText(index.row());
    return {};
}

Qt::ItemFlags SongListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void SongListModel::clear()
{
    if (names_.isEmpty())
        return;
    beginResetModel();
    names_.clear();
    endResetModel();
}

void SongListModel::append(const QString &name)
{
    beginInsertRows({}, int(names_.size()), int(names_.size()));
    names_.append(name);
    endInsertRows();
}

void SongListModel::appendNames(const QStringList &names)
{
    if (names.isEmpty())
        return;
    if (names_.isEmpty()) {
        setNames(names);
        return;
    }
    // The last row is inclusive: 3 names added to 5 become rows 5 to 7.
    beginInsertRows({}, int(names_.size()), int(names_.size() + names.size() - 1));
    names_.append(names);
    endInsertRows();
}

void SongListModel::setNames(const QStringList &names)
{
    beginResetModel();
    names_ = names;
    endResetModel();
}

} // namespace kiva
