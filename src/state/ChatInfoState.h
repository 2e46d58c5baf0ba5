#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

class ChatStore;
class MediaBackend;
class StateContext;

// The chat-info dialog's own writes: a group's or channel's name and description, its public tag (with the
// service's refusal word), and the search text of the profile's media lists.
class ChatInfoState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString profileMediaQuery READ profileMediaQuery NOTIFY profileMediaQueryChanged)
    // The word of the last refused tag ("taken", "invalid", "error"); empty after a tag went through.
    Q_PROPERTY(QString tagError READ tagError NOTIFY tagErrorChanged)
public:
    ChatInfoState(StateContext &ctx, ChatStore &chats, QObject *parent = nullptr);

    void setBackend(MediaBackend *backend) { m_backend = backend; }

    // The tag as it is stored: trimmed, without its first "@", in lower case.
    static QString normalisedTag(const QString &typed);

    // None when the tag was set (or removed, for an empty one), else the service's word.
    QCoro::Task<std::optional<QString>> setChatTag(QString chatId, QString tag);
    // Whether the write went through; a failure shows the save toast.
    QCoro::Task<bool> saveChatInfo(QString chatId, QString name, QString description);
    void searchProfileMedia(const QString &text);

    // The view's forms: the outcome comes back through `tagError` and the chat list.
    Q_INVOKABLE void requestChatTag(const QString &chatId, const QString &tag);
    Q_INVOKABLE void requestSaveChatInfo(const QString &chatId, const QString &name, const QString &description);
    Q_INVOKABLE void setProfileMediaQuery(const QString &text) { searchProfileMedia(text); }

    const QString &profileMediaQuery() const { return m_profileMediaQuery; }
    const QString &tagError() const { return m_tagError; }

    void clearSession();

signals:
    void profileMediaQueryChanged();
    void tagErrorChanged();
    void chatInfoSaved(const QString &chatId, bool ok);

private:
    void setTagError(const QString &word);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MediaBackend *m_backend = nullptr;
    QString m_profileMediaQuery;
    QString m_tagError;
    quint64 m_session = 0;
};

} // namespace state
