/*
 * Stands in for the server session, the snapshot store, the notifier, the sounds and the account,
 * all in memory. A test fills the public fields with answers or failures, lets the state run, and
 * then reads the recorded calls and counters. Most calls finish without suspending; sends,
 * reactions, searches and link previews can be held on a SendGate, so that a test can act while
 * they are pending. Changes sent by the state are recorded but do not alter the scripted chats or
 * history, so what the service holds is up to the test.
 */
#pragma once

#include "state/StatePorts.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <deque>
#include <functional>

// A scripted stand-in for the server session: answers from memory at once, or holds sends until released.
class SendGate : public QObject
{
    Q_OBJECT
public:
    // Wakes the calls waiting at this moment. The gate does not remember being opened: a call that
    // starts to wait later needs another open(), and one gate can be used again and again.
    void open() { emit opened(); }
signals:
    void opened();
};

// In the calls that can be held, the call is recorded before the wait, while the failure flags and
// answers are read after it. A test can therefore see that a held call was made and still choose
// how it ends.
class FakeBackend : public state::ChatBackend
{
public:
    // What the service holds: fetchChats() returns a copy, and a chat the state has deleted stays
    // here until the test removes it.
    std::vector<model::Chat> chats;
    bool failChats = false;
    QHash<QString, std::vector<model::Message>> history; // oldest first
    // Taken from the front, one per fetchHistory() call, whichever chat and position are asked
    // for. An entry can be a failure too; when the queue is empty, `history` answers again.
    std::deque<services::Result<state::HistoryPageResult>> scriptedPages; // used first when set
    int sendFailures = 0; // this many sends fail before one succeeds
    // How they fail: by default the service is not reached.
    services::Status sendFailStatus = services::Status::Offline;
    // 14 is UNAVAILABLE in gRPC and goes with the Offline status above. Status, code and text are
    // set separately, so a test that changes one should change the others to match.
    int sendFailCode = 14;
    QString sendFailText = QStringLiteral("down");
    bool holdSends = false;
    // Shared by held sends and held reactions, so one open() releases all of them together.
    SendGate gate;
    // Starts well above the small numbers tests give their own messages, so a sent message sorts
    // after them.
    qint64 nextSeq = 100;
    QStringList calls; // "method chat arg..."

    QCoro::Task<services::Result<std::vector<model::Chat>>> fetchChats() override
    {
        calls << QStringLiteral("fetchChats");
        if (failChats)
            co_return services::Result<std::vector<model::Chat>>::failure(services::Status::Offline, "down", 14);
        co_return services::Result<std::vector<model::Chat>>::success(chats);
    }
    // 0 means no cap; a cap above the asked limit changes nothing.
    int answerCap = 0;
    // Pages backwards from beforeSeq. With messages 1 to 10, beforeSeq 8 and limit 3, the older
    // ones are 1 to 7, the first 4 are skipped, and the page is 5, 6, 7 with hasMore true. An
    // answerCap of 2 would leave 6 and 7.
    QCoro::Task<services::Result<state::HistoryPageResult>> fetchHistory(
        QString chatId, qint64 beforeSeq, int limit) override
    {
        calls << QStringLiteral("fetchHistory %1 %2").arg(chatId).arg(beforeSeq);
        if (!scriptedPages.empty()) {
            auto page = scriptedPages.front();
            scriptedPages.pop_front();
            co_return page;
        }
        // An unknown chat gets an empty entry here and so an empty page with hasMore false, not a
        // failure.
        const auto &all = history[chatId];
        std::vector<model::Message> older;
        for (const auto &m : all) {
            // A beforeSeq of 0 or less sets no bound, which gives the newest page.
            if (beforeSeq <= 0 || m.seq < beforeSeq)
                older.push_back(m);
        }
        state::HistoryPageResult page;
        // An answer cut short by its size: the newest `answerCap` of the page.
        const size_t take = answerCap > 0 ? std::min(size_t(limit), size_t(answerCap)) : size_t(limit);
        // Guards the subtraction: the sizes are unsigned, so a history shorter than the page would
        // wrap around to a huge start index.
        const size_t from = older.size() > take ? older.size() - take : 0;
        page.messages.assign(older.begin() + qsizetype(from), older.end());
        page.hasMore = from > 0;
        co_return services::Result<state::HistoryPageResult>::success(page);
    }
    // Client ids are left out of the `calls` entries and kept here in the same order as the sends,
    // so a test can check whether a retry reuses its id.
    QStringList sentClientIds;
    // The sent message is returned but not added to `history`, so a later fetchHistory() does not
    // contain it unless the test puts it there.
    QCoro::Task<services::Result<model::Message>> sendText(
        QString chatId, QString text, std::optional<model::ReplyQuote>, QString, QString clientId) override
    {
        calls << QStringLiteral("sendText %1 %2").arg(chatId, text);
        sentClientIds << clientId;
        if (holdSends)
            co_await qCoro(&gate, &SendGate::opened);
        // Counted down after the wait. With sendFailures at 2 the first two sends fail and the
        // third returns "srv-100", for failed sends use up no sequence number.
        if (sendFailures > 0) {
            --sendFailures;
            co_return services::Result<model::Message>::failure(sendFailStatus, sendFailText, sendFailCode);
        }
        model::Message m;
        // The id is made before the counter moves on, so id and seq carry the same number.
        m.id = QStringLiteral("srv-%1").arg(nextSeq);
        m.seq = nextSeq++;
        m.timeUnix = 1'700'000'500;
        m.text = text;
        m.out = true;
        co_return services::Result<model::Message>::success(m);
    }
    QCoro::Task<services::VoidResult> editMessage(QString c, QString m, QString t) override
    {
        co_return done(QStringLiteral("editMessage %1 %2 %3").arg(c, m, t));
    }
    QSet<QString> refuseDeletes; // message ids the service will not delete
    // A refused deletion is recorded just like an accepted one; 7 is PERMISSION_DENIED in gRPC.
    QCoro::Task<services::VoidResult> deleteMessage(QString c, QString m) override
    {
        if (refuseDeletes.contains(m)) {
            calls << QStringLiteral("deleteMessage %1 %2").arg(c, m);
            co_return services::VoidResult::failure(services::Status::PermissionDenied, "not yours", 7);
        }
        co_return done(QStringLiteral("deleteMessage %1 %2").arg(c, m));
    }
    bool failReacts = false;
    bool holdReacts = false; // a held reaction answers when `gate` opens
    // Recorded at once. failReacts is read after the wait, so a test can look at the state while
    // the reaction is pending and then let it fail.
    QCoro::Task<services::VoidResult> reactMessage(QString c, QString m, QString e) override
    {
        calls << QStringLiteral("reactMessage %1 %2 %3").arg(c, m, e);
        if (holdReacts)
            co_await qCoro(&gate, &SendGate::opened);
        if (failReacts)
            co_return services::VoidResult::failure(services::Status::Offline, "down", 14);
        co_return services::VoidResult::success({});
    }
    bool failForwards = false;
    // Ids and targets are joined by commas and the flags written as 1 or 0, for example
    // "forwardMessages a m1,m2 b,c 0 1" when only the sender is hidden.
    QCoro::Task<services::VoidResult> forwardMessages(
        QString from, QStringList ids, QStringList to, bool hideCaptions, bool hideSender) override
    {
        calls << QStringLiteral("forwardMessages %1 %2 %3 %4 %5")
                     .arg(from, ids.join(u','), to.join(u','))
                     .arg(hideCaptions)
                     .arg(hideSender);
        if (failForwards)
            co_return services::VoidResult::failure(services::Status::Offline, "down", 14);
        co_return services::VoidResult::success({});
    }
    // An empty text leaves the entry ending in a blank, "setDraft a ", and tests compare it in
    // that form.
    QCoro::Task<services::VoidResult> setDraft(QString c, QString t) override
    {
        co_return done(QStringLiteral("setDraft %1 %2").arg(c, t));
    }
    QCoro::Task<services::VoidResult> sendTyping(QString c, QString a) override
    {
        co_return done(QStringLiteral("sendTyping %1 %2").arg(c, a));
    }
    QCoro::Task<services::VoidResult> markRead(QString c, qint64 count, qint64 seq) override
    {
        co_return done(QStringLiteral("markRead %1 %2 %3").arg(c).arg(count).arg(seq));
    }
    QCoro::Task<services::VoidResult> markUnread(QString c, bool u) override
    {
        co_return done(QStringLiteral("markUnread %1 %2").arg(c).arg(u));
    }
    QCoro::Task<services::VoidResult> setChatPrefs(QString c, bool a, bool m, bool p) override
    {
        co_return done(QStringLiteral("setChatPrefs %1 %2 %3 %4").arg(c).arg(a).arg(m).arg(p));
    }
    // Hands the scripted answer through unchanged. The leave tests use no value for success,
    // "owner" for an owner who cannot simply leave, and another text for a refusal.
    QCoro::Task<std::optional<QString>> removeMember(QString c, QString u) override
    {
        calls << QStringLiteral("removeMember %1 %2").arg(c, u);
        co_return removeMemberAnswer;
    }
    std::optional<QString> removeMemberAnswer;
    QCoro::Task<bool> deleteOwnedGroup(QString c) override
    {
        calls << QStringLiteral("deleteOwnedGroup %1").arg(c);
        co_return deleteOwnedAnswer;
    }
    bool deleteOwnedAnswer = true;
    // The id depends on the argument alone: "u2" gives "dm_u2_u2" each time, so a test knows it
    // beforehand.
    QCoro::Task<services::Result<model::Chat>> createChat(QString u) override
    {
        calls << QStringLiteral("createChat %1").arg(u);
        model::Chat c;
        c.id = QStringLiteral("dm_%1_%1").arg(u);
        co_return services::Result<model::Chat>::success(c);
    }
    QHash<QString, QString> userNames; // a user's name as the service tells it now ("User <id>" when absent)
    QHash<QString, QString> userPhotos; // a user's photo address, when the card has one
    // Never fails. A user without entries still gets a card, "User u9" for "u9", with an empty
    // photo address.
    QCoro::Task<services::Result<model::UserResult>> getUser(QString u) override
    {
        calls << QStringLiteral("getUser %1").arg(u);
        model::UserResult r;
        r.id = u;
        r.name = userNames.value(u, QStringLiteral("User ") + u);
        r.avatarUrl = userPhotos.value(u);
        co_return services::Result<model::UserResult>::success(r);
    }
    // Refuses each code with NOT_FOUND, which is 5 in gRPC, and leaves no entry in `calls`.
    QCoro::Task<services::Result<model::Chat>> joinByInvite(QString) override
    {
        co_return services::Result<model::Chat>::failure(services::Status::NotFound, "no", 5);
    }
    // Pins: refused when set; member search answers by query after its gate when held.
    bool failPins = false;
    QCoro::Task<services::VoidResult> pinMessage(QString c, QString m) override
    {
        calls << QStringLiteral("pinMessage %1 %2").arg(c, m);
        if (failPins)
            co_return services::VoidResult::failure(services::Status::PermissionDenied, "no", 7);
        co_return services::VoidResult::success({});
    }
    QHash<QString, std::vector<model::ChatMember>> memberHits;
    // Hits are looked up by the query alone; the chat shows only in the recorded call.
    QCoro::Task<services::Result<std::vector<model::ChatMember>>> searchMembers(QString c, QString q) override
    {
        calls << QStringLiteral("searchMembers %1 %2").arg(c, q);
        co_return services::Result<std::vector<model::ChatMember>>::success(memberHits.value(q));
    }
    QCoro::Task<services::VoidResult> ring(QString c, QString k, QString m) override
    {
        co_return done(QStringLiteral("ring %1 %2 %3").arg(c, k, m));
    }
    // Search answers: by query, or a failure; a held query waits until its gate opens.
    QHash<QString, std::vector<model::UserResult>> users;
    QHash<QString, std::vector<model::GroupResult>> groups;
    QHash<QString, std::vector<model::MessageHit>> messageHits;
    // One flag for each kind of search, so a test can let one part fail while the others still
    // bring results.
    bool failUsers = false, failGroups = false, failMessages = false;
    // The gates are not owned and must live as long as a search may wait on them. One gate holds
    // the user, group and message searches for its query together, and other queries pass freely.
    QHash<QString, SendGate *> searchGates; // query → gate that holds its answers
    QCoro::Task<services::Result<std::vector<model::UserResult>>> searchUsers(QString q) override
    {
        calls << QStringLiteral("searchUsers %1").arg(q);
        co_await holdSearch(q);
        if (failUsers)
            co_return services::Result<std::vector<model::UserResult>>::failure(services::Status::Offline, "down", 14);
        co_return services::Result<std::vector<model::UserResult>>::success(users.value(q));
    }
    QCoro::Task<services::Result<std::vector<model::GroupResult>>> searchGroups(QString q) override
    {
        calls << QStringLiteral("searchGroups %1").arg(q);
        co_await holdSearch(q);
        if (failGroups)
            co_return services::Result<std::vector<model::GroupResult>>::failure(services::Status::Offline, "down", 14);
        co_return services::Result<std::vector<model::GroupResult>>::success(groups.value(q));
    }
    QCoro::Task<services::Result<std::vector<model::MessageHit>>> searchMessages(QString q) override
    {
        calls << QStringLiteral("searchMessages %1").arg(q);
        co_await holdSearch(q);
        if (failMessages)
            co_return services::Result<std::vector<model::MessageHit>>::failure(services::Status::Offline, "down", 14);
        co_return services::Result<std::vector<model::MessageHit>>::success(messageHits.value(q));
    }
    // A query without an entry gives a null pointer and goes straight on. The query is taken by
    // value because a coroutine may outlive a reference passed to it.
    QCoro::Task<> holdSearch(QString q)
    {
        if (SendGate *gate = searchGates.value(q))
            co_await qCoro(gate, &SendGate::opened);
    }

    QHash<QString, model::LinkPreview> previews; // unknown addresses have none
    SendGate *unfurlGate = nullptr; // when set, unfurls wait for it
    // Has three outcomes: an address containing "fail" fails, a known one gives its preview, and
    // any other succeeds with no preview. The "fail" test comes first, so such an address fails
    // even with an entry in `previews`.
    QCoro::Task<services::Result<std::optional<model::LinkPreview>>> unfurlLink(QString url) override
    {
        calls << QStringLiteral("unfurlLink %1").arg(url);
        if (unfurlGate)
            co_await qCoro(unfurlGate, &SendGate::opened);
        if (url.contains(QStringLiteral("fail")))
            co_return services::Result<std::optional<model::LinkPreview>>::failure(
                services::Status::Offline, "down", 14);
        // Looked up after the wait, since the test may change the hash while the call is held and
        // an iterator taken earlier could then be invalid.
        const auto it = previews.constFind(url);
        co_return services::Result<std::optional<model::LinkPreview>>::success(
            it == previews.constEnd() ? std::nullopt : std::optional<model::LinkPreview>(*it));
    }

    QCoro::Task<> setMyUserId(QString u) override
    {
        calls << QStringLiteral("setMyUserId %1").arg(u);
        co_return;
    }
    QCoro::Task<> publishE2eeKeys() override
    {
        calls << QStringLiteral("publishE2eeKeys");
        co_return;
    }
    QCoro::Task<> reconnect() override
    {
        calls << QStringLiteral("reconnect");
        co_return;
    }

    // Keeps the order of the calls. The match is a plain prefix, so "setDraft a" also finds calls
    // for a chat named "ab"; end the prefix with a blank to match one chat.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const auto &c : calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }

private:
    // Records and succeeds without condition, so calls that go through it cannot be made to fail.
    services::VoidResult done(const QString &call)
    {
        calls << call;
        return services::VoidResult::success({});
    }
};

// Keeps the last saved snapshots and counts the writes apart from them, so a test can tell a
// repeated save of the same content from no save at all.
class FakeSnapshots : public state::SnapshotStore
{
public:
    int chatWrites = 0;
    int historyWrites = 0;
    // No value means nothing was saved, which differs from a saved empty list.
    std::optional<std::vector<model::Json>> storedChats;
    QHash<QString, std::vector<model::Json>> storedHistory;
    // Only notes the user. The contents are not kept apart by user, so what was saved before the
    // switch can still be loaded after it.
    void use(QString userId) override { used << userId; }
    QCoro::Task<> saveChats(std::vector<model::Json> chats) override
    {
        ++chatWrites;
        storedChats = std::move(chats);
        co_return;
    }
    QCoro::Task<std::optional<std::vector<model::Json>>> loadChats() override { co_return storedChats; }
    // Replaces the chat's whole snapshot. Messages are stored as JSON, so a message that is loaded
    // again has to survive that conversion.
    QCoro::Task<> saveHistory(QString chatId, std::vector<model::Message> messages) override
    {
        ++historyWrites;
        std::vector<model::Json> list;
        for (const auto &m : messages)
            list.push_back(m.toJson());
        storedHistory.insert(chatId, list);
        co_return;
    }
    // Asks contains() first, because value() would give an empty list for a chat that was never
    // saved.
    QCoro::Task<std::optional<std::vector<model::Json>>> loadHistory(QString chatId) override
    {
        if (!storedHistory.contains(chatId))
            co_return std::nullopt;
        co_return storedHistory.value(chatId);
    }
    int clears = 0;
    QStringList used;
    // Drops the contents, but the write counters and the list of users stay for the test to read.
    QCoro::Task<> clear() override
    {
        ++clears;
        storedChats.reset();
        storedHistory.clear();
        co_return;
    }
};

class FakeNotifier : public state::Notifier
{
public:
    QStringList shown;
    QStringList cancelled;
    // An entry reads "title|body|chat id"; the last argument is not recorded.
    void show(const QString &title, const QString &body, const QString &chatId, const QString &) override
    {
        shown << QStringLiteral("%1|%2|%3").arg(title, body, chatId);
    }
    void cancel(const QString &chatId) override { cancelled << chatId; }
};

// Starts and stops of the ring are counted apart, so the numbers tell how often each was asked
// for, not whether it rings now.
class FakeSounds : public state::SoundPlayer
{
public:
    int sent = 0, incomingCount = 0, rings = 0, ringStops = 0;
    void send() override { ++sent; }
    void incoming() override { ++incomingCount; }
    void startIncomingRing() override { ++rings; }
    void stopIncomingRing() override { ++ringStops; }
};

// The signed-in user is "u1" unless a test changes it. The fixture's messages come from "u2" by
// default and so count as someone else's.
class FakeAccount : public state::AccountInfo
{
public:
    QString id = QStringLiteral("u1");
    QString name = QStringLiteral("Anna");
    qint64 writeUntil = 0;
    bool in = true;
    bool signedIn() const override { return in; }
    // Signing out empties the id only; the name and the handle keep their values.
    QString userId() const override { return in ? id : QString(); }
    QString userName() const override { return name; }
    qint64 writeUntilMs() const override { return writeUntil; }
    QString handle;
    QString username() const override { return handle; }
};
