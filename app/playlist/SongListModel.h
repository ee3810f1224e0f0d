#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace kiva {

// The items of a visible playlist: item i shows i + 1, ". " and the name
// kept at position i. Holds only the names; the numbering is computed when
// a row is drawn, so huge lists cost one string per entry.
class SongListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    qsizetype count() const { return names_.size(); }
    const QStringList &names() const { return names_; }
    QString itemText(qsizetype row) const;

    void clear();
    void append(const QString &name);
    void appendNames(const QStringList &names);
    void setNames(const QStringList &names);

private:
    QStringList names_;
};

} // namespace kiva
