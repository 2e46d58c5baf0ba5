#pragma once

#include "state/media/ViewerRecords.h"

#include <QAbstractListModel>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace state {

// The viewer's pages as rows for its pager and filmstrip. The whole list changes at once (open, extend), so a
// change resets it; rows carry what the page and the caption show.
class ViewerItemsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the viewer state")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        IsVideoRole,
        UrlRole,
        PathRole,
        HasBytesRole,
        WidthRole,
        HeightRole,
        PosterRole,
        NameRole,
        CaptionRole,
        AuthorRole,
        WhenRole,
        OutRole,
        SourceRole,
        PosterSourceRole,
    };
    Q_ENUM(Role)

    // Texts of a row from outside its record: the author line and the time line.
    struct Labels
    {
        std::function<QString(const model::Message &)> author;
        std::function<QString()> today;
    };
    // The picture source of a server address for the views (the window's media cache).
    using SourceOf = std::function<QUrl(const QString &url)>;
    void setSourceOf(SourceOf sourceOf) { m_sourceOf = std::move(sourceOf); }
    // Bytes in memory as a data address, a local file as a file address, a server file through the cache.
    QUrl pictureSource(const std::optional<QByteArray> &bytes, const std::optional<QString> &path,
        const std::optional<QString> &url) const;

    explicit ViewerItemsModel(QObject *parent = nullptr);
    void setLabels(Labels labels) { m_labels = std::move(labels); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(const std::vector<ViewerItem> &items);
    // The row's file changed in place (a measured size).
    void fileChanged(int row);
    const ViewerItem *at(int row) const;
    // Every role of a row by name, for the pager's slots (empty out of range).
    Q_INVOKABLE QVariantMap get(int row) const;

private:
    struct Row
    {
        ViewerItem item;
        QString author;
        QString when;
    };
    std::vector<Row> m_rows;
    Labels m_labels;
    SourceOf m_sourceOf;
};

} // namespace state
