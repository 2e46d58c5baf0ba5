#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace calls {

// The strip at the top of an open chat while that chat's call runs in the call window: the call's state line
// with its running time, the participant count and the first three avatars.
class CallPlateModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *calls READ calls WRITE setCalls NOTIFY callsChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList avatars READ avatars NOTIFY changed)
    Q_PROPERTY(int stackWidth READ stackWidth NOTIFY changed)
public:
    static constexpr int kMaxAvatars = 3;

    explicit CallPlateModel(QObject *parent = nullptr);

    QObject *calls() const { return m_calls.data(); }
    void setCalls(QObject *calls);
    QString chatId() const { return m_chatId; }
    void setChatId(const QString &chatId);

    bool shown() const;
    QString stateText() const;
    QString countText() const;
    // {gradient, initials} of the first three participants.
    QVariantList avatars() const;
    int stackWidth() const { return stackWidthFor(int(avatars().size())); }
    static int stackWidthFor(int avatars) { return avatars <= 0 ? 0 : (avatars - 1) * 13 + 20; }

    Q_INVOKABLE void open();

signals:
    void callsChanged();
    void chatIdChanged();
    void changed();

private:
    QPointer<QObject> m_calls;
    QString m_chatId;
};

} // namespace calls
