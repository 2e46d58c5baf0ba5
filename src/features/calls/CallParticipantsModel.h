#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace rtc {
class Participant;
}

namespace calls {

class LiveKitRoom;

// The rows of the participants panel: oneself first, then the others by join time, each with its state and
// what the local user hears and sees of it. Follows the room by rows (keyed by identity), so a row's expansion
// stays with its participant. Volumes set here reach the room at once and are reported through
// `volumeChosen` to be remembered.
class CallParticipantsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *room READ room WRITE setRoom NOTIFY roomChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdentityRole = Qt::UserRole + 1,
        NameRole,
        InitialsRole,
        GradientRole,
        SubtitleRole,
        SpeakingRole,
        MicOffRole,
        MutedForMeRole,
        SharingRole,
        CameraOnRole,
        VolumeRole,
        VideoHiddenRole,
        LocalRole,
        ExpandedRole
    };

    struct Row
    {
        QString identity;
        QString name;
        QString initials;
        QString gradient;
        QString subtitle;
        bool speaking = false;
        bool micOff = false;
        bool mutedForMe = false;
        bool sharing = false;
        bool cameraOn = false;
        double volume = 1.0;
        bool videoHidden = false;
        bool local = false;
        bool operator==(const Row &) const = default;
    };

    explicit CallParticipantsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *room() const;
    void setRoom(QObject *room);
    int count() const { return int(m_rows.size()); }
    const std::vector<Row> &rows() const { return m_rows; }
    bool expanded(const QString &identity) const { return m_expanded.contains(identity); }

    static QString subtitleFor(bool sharing, bool micOff, bool speaking, bool cameraOn);
    // The volume a pointer at x of a slider `width` wide asks for (before clamping).
    Q_INVOKABLE static double volumeAt(double x, double width);
    // The left edge of the slider's 12 px thumb.
    Q_INVOKABLE static double thumbX(double volume, double width);

    // Only another participant's row opens.
    Q_INVOKABLE void toggleExpanded(const QString &identity);
    // Clamped to 0 … 2.
    Q_INVOKABLE void setVolume(const QString &identity, double volume);
    // A downward scroll lowers by 0.05, any other raises.
    Q_INVOKABLE void scrollVolume(const QString &identity, bool downward);
    Q_INVOKABLE void toggleMuted(const QString &identity);
    Q_INVOKABLE void toggleVideoHidden(const QString &identity);

    void refresh();

signals:
    void roomChanged();
    void countChanged();
    void volumeChosen(const QString &identity, double volume);

private:
    rtc::Participant *participant(const QString &identity) const;
    Row rowFor(rtc::Participant *p) const;
    int indexOf(const QString &identity, int from) const;

    QPointer<LiveKitRoom> m_room;
    std::vector<Row> m_rows;
    QSet<QString> m_expanded;
};

} // namespace calls
