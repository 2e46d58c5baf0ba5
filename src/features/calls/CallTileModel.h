#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace calls {

class LiveKitRoom;

// The tiles of a call view, one row per `CallTileSpec` in its order, following the room's change
// notifications with row inserts, moves, removals and role-exact changes. A filter leaves out the own
// camera tile (`hideSelf`), one key (`excludeKey`, the focus strip) or everything but one key (`onlyKey`,
// the focused tile).
class CallTileModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call screen")
    Q_PROPERTY(QObject *room READ roomObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        IdentityRole,
        ScreenRole,
        LocalRole,
        NameRole,
        InitialsRole,
        GradientRole,
        SpeakingRole,
        MicOffRole,
        MutedForMeRole,
        HasVideoRole,
        SharingRole
    };

    explicit CallTileModel(LiveKitRoom &room, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *roomObject() const;
    int count() const { return int(m_rows.size()); }
    QString keyAt(int row) const;

    void setHideSelf(bool on);
    void setExcludeKey(const QString &key);
    void setOnlyKey(const QString &key);
    // Reads the room again; runs on every room notification.
    void sync();

signals:
    void countChanged();

private:
    struct Row
    {
        QString key;
        QString identity;
        bool screen = false;
        bool local = false;
        QString name;
        QString initials;
        QString gradient;
        bool speaking = false;
        bool micOff = false;
        bool mutedForMe = false;
        bool hasVideo = false;
        bool sharing = false;
    };
    std::vector<Row> collect() const;
    void update(int row, const Row &next);

    QPointer<LiveKitRoom> m_room;
    std::vector<Row> m_rows;
    bool m_hideSelf = false;
    QString m_excludeKey;
    QString m_onlyKey;
    bool m_filterOnlyKey = false;
};

} // namespace calls
