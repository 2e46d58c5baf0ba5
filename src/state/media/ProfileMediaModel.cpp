/*
 * Lists the attachments of a chat for one tab at a time, filtered by a search text. A rebuild
 * walks the messages from the last to the first, makes one row per fitting file or per voice note
 * or circle, and replaces all rows in one model reset. Rows keep the shared message and a file
 * index instead of copied values, so data reads the message itself at each call. Selection works
 * by message key, and a map from key to rows lets a selection change repaint just the rows it
 * concerns.
 */
#include "state/media/ProfileMediaModel.h"

#include "l10n/L10n.h"

#include <algorithm>

namespace state {

namespace {

// The key stands for the message, not the file, so all files of one message are selected together.
// Without an id the seq serves: 42 gives "seq:42".
QString keyOf(const model::Message &m)
{
    if (m.id && !m.id->isEmpty())
        return *m.id;
    return QStringLiteral("seq:") + QString::number(m.seq);
}

// The separator appears only between two non-empty parts, so a missing size or date leaves no
// stray dot.
QString joinDot(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QStringLiteral(" · ") + b;
}

} // namespace

ProfileMediaModel::ProfileMediaModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

const QStringList &ProfileMediaModel::tabs()
{
    static const QStringList keys{QStringLiteral("media"), QStringLiteral("files"), QStringLiteral("music"),
        QStringLiteral("voice"), QStringLiteral("circles")};
    return keys;
}

bool ProfileMediaModel::isAudio(const model::MediaFile &file)
{
    // The mime type decides first, and the extension helps when it is missing or too general. The
    // set is in upper case, so the match relies on ext() returning upper case.
    if (file.mime && file.mime->startsWith(QLatin1String("audio/")))
        return true;
    static const QSet<QString> sounds{QStringLiteral("MP3"), QStringLiteral("M4A"), QStringLiteral("WAV"),
        QStringLiteral("OGG"), QStringLiteral("FLAC"), QStringLiteral("AAC"), QStringLiteral("OPUS")};
    return sounds.contains(file.ext());
}

// The query must come trimmed and in lower case, as rebuild passes it. A hit in the message text
// or date lets in every file of that message that fits the tab.
bool ProfileMediaModel::matches(const model::Message &message, const model::MediaFile *file, const QString &query)
{
    if (query.isEmpty())
        return true;
    if (file && file->name.toLower().contains(query))
        return true;
    if (message.text && message.text->toLower().contains(query))
        return true;
    return message.localDate().contains(query) || message.date.contains(query);
}

void ProfileMediaModel::rebuild(const MessageList &messages, const QString &tab, const QString &rawQuery)
{
    const QString query = rawQuery.trimmed().toLower();
    std::vector<Row> rows;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const MessagePtr &m = *it;
        if (!m)
            continue;
        const QString key = keyOf(*m);
        // These tabs give one row per message, with -1 in place of a file index.
        if (tab == QLatin1String("voice") || tab == QLatin1String("circles")) {
            const bool has = tab == QLatin1String("voice") ? bool(m->voice) : bool(m->circle);
            if (has && matches(*m, nullptr, query))
                rows.push_back({m, -1, key});
            continue;
        }
        for (int i = 0; i < m->media.size(); ++i) {
            const model::MediaFile &f = m->media.at(i);
            // An unknown tab takes nothing and leaves the list empty. An MP3 sent as a plain
            // "file" goes to music and not to files, because the two tests are opposites for that
            // kind.
            bool take = false;
            if (tab == QLatin1String("media"))
                take = f.kind == QLatin1String("photo") || f.kind == QLatin1String("video");
            else if (tab == QLatin1String("files"))
                take = f.kind == QLatin1String("file") && !isAudio(f);
            else if (tab == QLatin1String("music"))
                take = (f.kind == QLatin1String("file") || f.kind == QLatin1String("audio")) && isAudio(f);
            if (take && matches(*m, &f, query))
                rows.push_back({m, i, key});
        }
    }
    // Compared before the new rows replace the old ones, since the sizes can't be told apart
    // afterwards.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    // Filled again inside the reset, so that views asking after it find map and rows in step. A
    // message with three photos at the top gives its key the rows 0, 1 and 2.
    m_rowsByKey.clear();
    for (int r = 0; r < int(m_rows.size()); ++r)
        m_rowsByKey[m_rows[size_t(r)].key].append(r);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void ProfileMediaModel::selectionChanged(const QSet<QString> &selected, const QSet<QString> &changedKeys)
{
    // Stored before the signals, because views read the selected role again as soon as they hear
    // them. Keys without a row in this tab are skipped.
    m_selected = selected;
    for (const QString &key : changedKeys) {
        const auto it = m_rowsByKey.constFind(key);
        if (it == m_rowsByKey.cend())
            continue;
        for (int r : *it)
            emit dataChanged(index(r), index(r), {SelectedRole});
    }
}

int ProfileMediaModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProfileMediaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const model::Message &m = *row.message;
    // The index was valid when rebuild made the row, so the media of a listed message must not
    // shrink without another rebuild.
    const model::MediaFile *file = row.fileIndex >= 0 ? &m.media.at(row.fileIndex) : nullptr;
    switch (role) {
    case KeyRole:
        return row.key;
    case FileIndexRole:
        return row.fileIndex;
    case KindRole:
        return file ? file->kind : (m.voice ? QStringLiteral("voice") : QStringLiteral("circle"));
    case TitleRole:
        if (file)
            return file->name;
        return m.voice ? l10n::tr(QStringLiteral("Голосовое сообщение")) : l10n::tr(QStringLiteral("Кружок"));
    case SubtitleRole:
        if (file)
            return joinDot(file->sizeLabel(&l10n::tr), m.localDate());
        // A row without a file was listed for a voice note or a circle, so the circle is read only
        // when there is no voice note.
        return joinDot(m.voice ? m.voice->dur : m.circle->dur, m.localDate());
    case UrlRole:
        return file ? file->url.value_or(QString()) : QString();
    case PosterRole:
        // A video shows its poster, or nothing if it has none; its own url is not used as a
        // picture. Other files show their url.
        return file && file->kind == QLatin1String("video") ? file->poster.value_or(QString())
                                                            : (file ? file->url.value_or(QString()) : QString());
    case DurationRole:
        return file ? file->dur : QString();
    case IsVideoRole:
        return file && file->kind == QLatin1String("video");
    case SelectedRole:
        return m_selected.contains(row.key);
    case PictureWidthRole:
        // Clamped while still 64 bits wide, so the cast to int can't overflow: -5 becomes 0 and
        // 5000000 becomes 1048576.
        return file ? int(std::clamp<qint64>(file->w, 0, 1 << 20)) : 0;
    case PictureHeightRole:
        return file ? int(std::clamp<qint64>(file->h, 0, 1 << 20)) : 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileMediaModel::roleNames() const
{
    // Delegates bind to these names, and some differ from the role: the poster is read as
    // "picture" and the key as "itemKey".
    static const QHash<int, QByteArray> names{{KeyRole, "itemKey"}, {FileIndexRole, "fileIndex"}, {KindRole, "kind"},
        {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {UrlRole, "url"}, {PosterRole, "picture"},
        {DurationRole, "duration"}, {IsVideoRole, "isVideo"}, {SelectedRole, "selected"},
        {PictureWidthRole, "pictureWidth"}, {PictureHeightRole, "pictureHeight"}};
    return names;
}

} // namespace state
