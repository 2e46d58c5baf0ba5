#pragma once

#include "services/AdminOperations.h"
#include "services/AuthInterceptor.h"
#include "services/ChatOperations.h"
#include "services/E2eeHooks.h"
#include "services/GuildOperations.h"
#include "services/TalvikCallbacks.h"
#include "services/offline/OfflineStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace grpc {
class ChannelInterface;
}
namespace util {
class Clock;
}

namespace storage {
class PrefsStore;
}

namespace services {

class E2eeDirectoryHttp;
class LivePipeline;
class LiveStream;
struct ServiceCore;

// Everything one signed-in account of one window talks to the service with: the channel, the operation
// families (chats, administration, guilds), the legacy encrypted-text opener, the live event stream with
// its ordered pipeline into the callbacks' event sink, the offline snapshots and the permanent-ban hook.
// The window's state creates one and ends it by destroying it: operations still in flight then end with
// Result::closed() and no callback runs afterwards.
class ServerSession
{
public:
    struct Options
    {
        TokenProvider tokenProvider;
        TalvikCallbacks callbacks;
        // Empty: a channel of the session's own to the service host, renewed after its maximum age.
        std::shared_ptr<grpc::ChannelInterface> channel;
        // Makes the channel (and its renewals) instead of the service host's; ignored when `channel` is set.
        std::function<std::shared_ptr<grpc::ChannelInterface>()> makeChannel;
        util::Clock *clock = nullptr; // every delay of the session; null: the real clock
        storage::PrefsStore *prefs = nullptr; // the process's preference store, handed down from the window
        E2eeHooks::Options opener; // its `prefs` and `clock` are taken from above when unset
        // Stands in for the application-data folder of the offline snapshots (tests); empty: the platform's.
        QString offlineDirectory;
    };

    explicit ServerSession(Options options);
    ~ServerSession();
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;

    ChatOperations &chats() { return m_chats; }
    AdminOperations &admin() { return m_admin; }
    GuildOperations &guilds() { return m_guilds; }
    // Opens old encrypted texts of live envelopes and history pages.
    E2eeHooks &opener() { return *m_opener; }
    // The live event stream (connect, reconnect) and the pipeline its envelopes go through.
    LiveStream &stream() { return *m_stream; }
    LivePipeline &pipeline() { return *m_pipeline; }
    // The account's offline snapshots as JSON lists. Callers holding records write them through the
    // snapshot helpers below, which keep opened texts off the disk.
    OfflineStore &offline() { return m_offline; }
    // Told of a permanent-ban answer to any call of this session (and of auth clients built on it).
    const std::shared_ptr<PermanentBan> &permanentBan() const { return m_ban; }

    // What the operations share (the stubs, the callbacks, the client id, the user).
    ServiceCore &core() { return *m_core; }
    const QString &clientId() const;
    QString myUserId() const;
    void setMyUserId(const QString &id);

    // Sign-out: forgets the vault key derived at sign-in and closes the live stream (no reconnect
    // follows). The operations stay usable for the next sign-in; the state clears the snapshots itself.
    void signOut();

    // The chat list and a chat's latest messages written to the offline snapshots in the form that may
    // reach disk (E2eeHooks::snapshotForm): no text opened on this device is written in the clear.
    QCoro::Task<> saveChatsSnapshot(std::vector<model::Chat> chats);
    QCoro::Task<> saveHistorySnapshot(QString chatId, std::vector<model::Message> messages);
    // The snapshots read back as records; entries that are no valid record are left out, nothing when
    // there is no readable snapshot. Encrypted texts are opened from the opened-text cache alone; what it
    // does not hold shows the placeholder.
    QCoro::Task<std::optional<std::vector<model::Chat>>> loadChatsSnapshot();
    QCoro::Task<std::optional<std::vector<model::Message>>> loadHistorySnapshot(QString chatId);

    // A new random client id: microseconds since the epoch and a random number, both lower-case hex.
    static QString makeClientId();

private:
    std::shared_ptr<ServiceCore> m_core;
    std::shared_ptr<PermanentBan> m_ban;
    ChatOperations m_chats;
    AdminOperations m_admin;
    GuildOperations m_guilds;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<E2eeDirectoryHttp> m_directory;
    std::unique_ptr<E2eeHooks> m_opener;
    std::unique_ptr<LiveEventSink> m_noSink; // when the callbacks name no sink
    std::unique_ptr<LivePipeline> m_pipeline;
    std::unique_ptr<LiveStream> m_stream;
    OfflineStore m_offline;
};

} // namespace services
