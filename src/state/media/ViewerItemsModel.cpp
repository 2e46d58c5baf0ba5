/*
 * Serves the viewer's pages to its views as flat rows. reset copies the items and works out each
 * row's author and time text once, while data reads file and message fields through the shared
 * message on each request. A size measured later therefore needs no new rows: fileChanged just
 * tells the views to read it again. pictureSource picks one address out of bytes, path and url for
 * both pictures and posters.
 */
#include "state/media/ViewerItemsModel.h"

namespace state {

ViewerItemsModel::ViewerItemsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int ViewerItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ViewerItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const model::MediaFile &file = row.item.file();
    const model::Message &message = *row.item.message;
    switch (role) {
    case KindRole:
        return file.kind;
    case IsVideoRole:
        return row.item.isVideo();
    case UrlRole:
        return file.url.value_or(QString());
    case PathRole:
        return file.path.value_or(QString());
    case HasBytesRole:
        return file.bytes.has_value() && !file.bytes->isEmpty();
    case WidthRole:
        return file.w;
    case HeightRole:
        return file.h;
    case PosterRole:
        return file.poster.value_or(QString());
    case NameRole:
        return file.name;
    case CaptionRole:
        return message.text.value_or(QString()).trimmed();
    case AuthorRole:
        return row.author;
    case WhenRole:
        return row.when;
    case OutRole:
        return message.out;
    case SourceRole:
        return pictureSource(file.bytes, file.path, file.url);
    case PosterSourceRole:
        // A poster has no local path here, so it comes from its bytes or its address.
        return pictureSource(file.posterBytes, std::nullopt, file.poster);
    default:
        return {};
    }
}

QHash<int, QByteArray> ViewerItemsModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {KindRole, "kind"},
        {IsVideoRole, "isVideo"},
        {UrlRole, "url"},
        {PathRole, "path"},
        {HasBytesRole, "hasBytes"},
        {WidthRole, "mediaWidth"},
        {HeightRole, "mediaHeight"},
        {PosterRole, "poster"},
        {NameRole, "name"},
        {CaptionRole, "caption"},
        {AuthorRole, "author"},
        {WhenRole, "when"},
        {OutRole, "out"},
        {SourceRole, "source"},
        {PosterSourceRole, "posterSource"},
    };
    return names;
}

// The first usable source wins: bytes, then a path when url is unset, then url through m_sourceOf,
// then the path again. With both a path and a url, m_sourceOf decides if it is set; otherwise the
// local path serves. A url with neither m_sourceOf nor a path gives an empty QUrl.
QUrl ViewerItemsModel::pictureSource(
    const std::optional<QByteArray> &bytes, const std::optional<QString> &path, const std::optional<QString> &url) const
{
    if (bytes && !bytes->isEmpty())
        return QUrl(QStringLiteral("data:image/*;base64,") + QString::fromLatin1(bytes->toBase64()));
    if (path && !path->isEmpty() && !url)
        return QUrl::fromLocalFile(*path);
    if (url && !url->isEmpty() && m_sourceOf)
        return m_sourceOf(*url);
    if (path && !path->isEmpty())
        return QUrl::fromLocalFile(*path);
    return {};
}

void ViewerItemsModel::reset(const std::vector<ViewerItem> &items)
{
    // Read once, so the whole list is labelled against the same date even if midnight passes
    // meanwhile.
    const QString today = m_labels.today ? m_labels.today() : QString();
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (const ViewerItem &item : items) {
        // Each item needs a non-null message, since it is dereferenced here and in data.
        Row row{item, m_labels.author ? m_labels.author(*item.message) : QString(), viewerWhen(*item.message, today)};
        m_rows.push_back(std::move(row));
    }
    endResetModel();
}

void ViewerItemsModel::fileChanged(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    emit dataChanged(index(row), index(row), {WidthRole, HeightRole});
}

QVariantMap ViewerItemsModel::get(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= int(m_rows.size()))
        return out;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

// The pointer leads into m_rows and is valid until the next reset.
const ViewerItem *ViewerItemsModel::at(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)].item : nullptr;
}

} // namespace state
