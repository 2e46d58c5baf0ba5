#pragma once

#include "state/stores/HistoryMerge.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

// The items of the profile's shared-media tab over the profile chat's loaded messages, newest first: photos
// and videos ("media"), documents ("files"), audio files ("music"), voice notes ("voice") and round videos
// ("circles"), filtered by the search text.
class ProfileMediaModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the profile state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        FileIndexRole,
        KindRole,
        TitleRole,
        SubtitleRole,
        UrlRole,
        PosterRole,
        DurationRole,
        IsVideoRole,
        SelectedRole,
        PictureWidthRole, // the photo's or video's own pixel size; 0 when unknown
        PictureHeightRole,
    };
    Q_ENUM(Role)

    struct Row
    {
        MessagePtr message;
        int fileIndex = -1; // -1: the message itself (voice, circle)
        QString key;
    };

    explicit ProfileMediaModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const std::vector<Row> &rows() const { return m_rows; }

    // Builds the rows anew (a new tab, text, chat or loaded history).
    void rebuild(const MessageList &messages, const QString &tab, const QString &query);
    // One row per key that changed its selection.
    void selectionChanged(const QSet<QString> &selected, const QSet<QString> &changedKeys);

    static const QStringList &tabs();
    // An audio file: an "audio/" type or a known sound extension.
    static bool isAudio(const model::MediaFile &file);
    // Whether an item matches the lower-cased, trimmed query.
    static bool matches(const model::Message &message, const model::MediaFile *file, const QString &query);

signals:
    void countChanged();

private:
    std::vector<Row> m_rows;
    QHash<QString, QList<int>> m_rowsByKey;
    QSet<QString> m_selected;
};

} // namespace state
