/*
 * Writes a chat's tag, name and description to the backend first and to the local store only after
 * that succeeded, so a refused change never shows in the chat list. Without a backend the change
 * is made locally alone. Each write remembers the session number before it waits; clearSession
 * raises that number, and a late answer is then dropped.
 */
#include "state/ChatInfoState.h"

#include "services/FailureStyle.h"
#include "state/ChatStore.h"
#include "state/Detach.h"
#include "state/MediaPorts.h"
#include "state/StateContext.h"

#include <QPointer>

namespace state {

ChatInfoState::ChatInfoState(StateContext &ctx, ChatStore &chats, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
{ }

// " @My_Tag " becomes "my_tag". The "@" is removed wherever it first stands, and a second one
// stays.
QString ChatInfoState::normalisedTag(const QString &typed)
{
    QString tag = typed.trimmed();
    if (const qsizetype at = tag.indexOf(u'@'); at >= 0)
        tag.remove(at, 1);
    return tag.toLower();
}

// The strings are taken by value because the coroutine still needs them after the wait, when the
// caller's own may be gone.
QCoro::Task<std::optional<QString>> ChatInfoState::setChatTag(QString chatId, QString tag)
{
    tag = normalisedTag(tag);
    if (m_backend) {
        QPointer self(this);
        const quint64 session = m_session;
        const services::VoidResult result = co_await m_backend->setChatUsername(chatId, tag);
        // The object may be destroyed or the session changed during the wait. The pointer has to
        // be tested first, since m_session is a member.
        if (!self || session != m_session)
            co_return std::nullopt;
        services::logFailure("setChatUsername", result);
        if (auto word = services::failureWord("setChatUsername", result)) {
            setTagError(*word);
            co_return word;
        }
    }
    if (m_chats.modify(chatId, [&](model::Chat &c) { c = c.copyWith({.username = tag}); }))
        m_ctx.bumpChats();
    setTagError({});
    co_return std::nullopt;
}

// chatInfoSaved reports success or failure, but a write whose session has ended returns false
// without the signal.
QCoro::Task<bool> ChatInfoState::saveChatInfo(QString chatId, QString name, QString description)
{
    // An empty name keeps the old one: the service never takes a chat without a name.
    if (name.trimmed().isEmpty()) {
        if (const auto chat = m_chats.find(chatId))
            name = chat->name;
    }
    if (m_backend) {
        QPointer self(this);
        const quint64 session = m_session;
        const bool ok
            = co_await m_ctx.mutate(QStringLiteral("setChatInfo"), m_backend->setChatInfo(chatId, name, description));
        if (!self || session != m_session)
            co_return false;
        if (!ok) {
            emit chatInfoSaved(chatId, false);
            co_return false;
        }
    }
    const bool changed = m_chats.modify(chatId, [&](model::Chat &c) {
        model::Chat::Changes changes;
        // The name can still be empty here when the chat was not found above; it is then left out
        // of the change. The description is written even when empty, which clears it.
        if (!name.isEmpty())
            changes.name = name;
        changes.description = description;
        c = c.copyWith(changes);
    });
    if (changed)
        m_ctx.bumpChats();
    emit chatInfoSaved(chatId, true);
    co_return true;
}

void ChatInfoState::searchProfileMedia(const QString &text)
{
    m_profileMediaQuery = text;
    emit profileMediaQueryChanged();
}

void ChatInfoState::requestChatTag(const QString &chatId, const QString &tag)
{
    // The task is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
    // while captures would die with the temporary lambda.
    detach([](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> { co_await std::move(task); }(
                                                            setChatTag(chatId, tag)));
}

void ChatInfoState::requestSaveChatInfo(const QString &chatId, const QString &name, const QString &description)
{
    detach([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(
                                          saveChatInfo(chatId, name, description)));
}

void ChatInfoState::setTagError(const QString &word)
{
    if (m_tagError == word)
        return;
    m_tagError = word;
    emit tagErrorChanged();
}

// Raising the number makes writes still waiting return without touching the store or the tag
// error.
void ChatInfoState::clearSession()
{
    ++m_session;
    setTagError({});
    if (!m_profileMediaQuery.isEmpty()) {
        m_profileMediaQuery.clear();
        emit profileMediaQueryChanged();
    }
}

} // namespace state
