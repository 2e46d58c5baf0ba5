#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace state {

class ChatStore;
class StateContext;

// The search text of the profile's media lists. (A chat's name, description and tag are written by the
// administration, AdminState.)
class ChatInfoState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString profileMediaQuery READ profileMediaQuery NOTIFY profileMediaQueryChanged)
public:
    ChatInfoState(StateContext &ctx, ChatStore &chats, QObject *parent = nullptr);

    void searchProfileMedia(const QString &text);

    Q_INVOKABLE void setProfileMediaQuery(const QString &text) { searchProfileMedia(text); }

    const QString &profileMediaQuery() const { return m_profileMediaQuery; }

    void clearSession();

signals:
    void profileMediaQueryChanged();

private:
    StateContext &m_ctx;
    ChatStore &m_chats;
    QString m_profileMediaQuery;
};

} // namespace state
