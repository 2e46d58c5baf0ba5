#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <utility>

namespace state {

// The composer drafts of one process, per account, shared by all its windows. Each window's composer writes
// its edits here and follows the writes of the others, so two windows showing one chat hold the same draft:
// the later write wins in both. It also remembers which chats are open in which window, when a chat was last
// typed into, and what this process sent to the service as drafts, so a server copy of an older own draft
// (its echo) is known and never replaces a newer local edit.
class SharedDrafts : public QObject
{
    Q_OBJECT
public:
    explicit SharedDrafts(QObject *parent = nullptr);

    // A writer id of its own for one window (never 0).
    quint64 join();
    // The window is gone: its open chat no longer counts.
    void leave(quint64 writer);

    // The chat's draft; empty when none.
    QString text(const QString &account, const QString &chatId) const;
    // Every draft of the account, by chat id.
    QHash<QString, QString> drafts(const QString &account) const;
    // Sets (a non-empty text) or removes (the empty text) the chat's draft on behalf of `writer`; the others
    // hear of it through `changed` when the draft really changed.
    void write(const QString &account, const QString &chatId, const QString &text, quint64 writer);

    // The user typed into this chat's composer, in any window.
    void markTyped(const QString &account, const QString &chatId, qint64 atMs);
    // Whether that happened less than `windowMs` before `nowMs`.
    bool recentlyTyped(const QString &account, const QString &chatId, qint64 nowMs, qint64 windowMs) const;

    // The chat open in `writer`'s composer (empty: none).
    void setOpen(const QString &account, quint64 writer, const QString &chatId);
    // Whether a window other than `writer` has the chat open.
    bool openElsewhere(const QString &account, const QString &chatId, quint64 writer) const;

    // This process sent `text` to the service as the chat's draft.
    void pushed(const QString &account, const QString &chatId, const QString &text, qint64 atMs);
    // A draft text from the service that this process itself sent within kEchoMs and that is no longer the
    // chat's draft here: a late copy of an older own edit.
    bool isOlderOwnEcho(const QString &account, const QString &chatId, const QString &text, qint64 nowMs) const;

    // Signing out: the account's drafts and records go; every window hears of each dropped draft.
    void clearAccount(const QString &account);

    static constexpr qint64 kEchoMs = 60000;
    static constexpr std::size_t kPushesKept = 16;

signals:
    // The chat's draft changed by `writer` (0: the store itself).
    void changed(const QString &account, const QString &chatId, quint64 writer);

private:
    struct Account
    {
        QHash<QString, QString> drafts;
        QHash<QString, qint64> typedAt;
        QHash<quint64, QString> open;
        QHash<QString, std::deque<std::pair<QString, qint64>>> pushes;
    };
    QHash<QString, Account> m_accounts;
    quint64 m_nextWriter = 1;
};

} // namespace state
