/*
 * Wires one account's session around a shared core and takes it apart again in a fixed order.
 * Calls go through the core's stubs, while live envelopes run from the stream through the
 * pipeline, which uses the opener, to the event sink. Snapshots turn records into JSON by way of
 * the opener before the offline store gets them, and are parsed back on loading. Many of the hooks
 * capture plain pointers to the core, the opener or the directory, so the order of construction
 * and teardown keeps them valid.
 */
#include "services/ServerSession.h"

#include "crypto/E2eeMessageCache.h"
#include "gen/ServiceClients.h"
#include "services/GrpcChannel.h"
#include "services/LivePipeline.h"
#include "services/LiveStream.h"
#include "services/ServiceCore.h"
#include "services/e2ee/E2eeDirectoryHttp.h"
#include "util/Clock.h"

#include <QDateTime>

#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <algorithm>
#include <grpcpp/channel.h>

namespace services {

namespace {

// Swallows events, so the pipeline and the default callbacks can hold a sink reference without
// checking for null.
class NoSink final : public LiveEventSink
{
public:
    void onEvent(const LiveEvent &) override { }
};

// The live stream's question: who am I, answered within `deadlineMs` or counted as unanswered.
QCoro::Task<> askWhoAmI(std::shared_ptr<grpc::ChannelInterface> channel, TokenProvider tokens,
    std::shared_ptr<const PermanentBan> ban, qint64 deadlineMs, std::function<void(int)> done)
{
    int code = -1;
    try {
        // Channel, token provider and ban hook come in by value and live in the coroutine's frame,
        // so the question does not need the session while it waits. Its own interceptor gives it
        // the same token and ban handling as the stubs.
        const gen::AuthServiceClient auth(std::move(channel), gen::CallOptions{},
            gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(std::move(tokens), std::move(ban))});
        gen::CallOptions bounded;
        bounded.timeout = std::chrono::milliseconds(deadlineMs);
        wire::MeRequest request;
        const gen::Reply<wire::AuthResponse> reply = co_await auth.me(std::move(request), std::move(bounded));
        code = reply.code();
    } catch (const std::exception &) {
        code = -1; // not a gRPC status: not taken as a missed answer
    }
    // Outside the try, so one call reports both the answered and the thrown case.
    done(code);
}

} // namespace

ServerSession::ServerSession(Options options)
    : m_core(std::make_shared<ServiceCore>())
    , m_ban(std::make_shared<PermanentBan>())
    , m_chats(m_core)
    , m_admin(m_core)
    , m_guilds(m_core)
    , m_offline(options.offlineDirectory)
{
    // The operation families already hold the core at this point, yet its fields are filled only
    // from here on; that works because they reach it when a call is made.
    ServiceCore &core = *m_core;
    core.tokenProvider = std::move(options.tokenProvider);
    TalvikCallbacks callbacks = std::move(options.callbacks);
    if (!callbacks.events)
        m_noSink = std::make_unique<NoSink>();
    LiveEventSink &sink = callbacks.events ? *callbacks.events : *m_noSink;
    // These two defaults hand their event straight to the sink, not through the pipeline, so it
    // has no fixed order relative to envelopes still queued there.
    if (!callbacks.onSlowmode)
        callbacks.onSlowmode = [to = &sink](QString chatId, int seconds) {
            to->onEvent(SlowModeEvent{chatId, seconds});
        };
    if (!callbacks.onWriteBanned)
        callbacks.onWriteBanned = [to = &sink] { to->onEvent(WriteBannedEvent{}); };
    core.callbacks = std::move(callbacks);
    core.clientId = makeClientId();
    core.clock = options.clock ? options.clock : &util::Clock::system();
    core.ban = m_ban;
    // A given channel is used as it is; else the first call opens one.
    if (options.channel) {
        // Attaching reads the token provider, the ban hook and the clock, so all three are set
        // above. makeChannel stays empty on this path, which is what keeps a given channel from
        // being renewed.
        core.attachChannel(std::move(options.channel));
    } else {
        core.makeChannel = options.makeChannel ? std::move(options.makeChannel) : [] {
            return std::shared_ptr<grpc::ChannelInterface>(makeChannel(ChannelTarget::serviceHost()));
        };
    }

    // The device directory speaks HTTPS to the same host with the same bearer token.
    m_network = std::make_unique<QNetworkAccessManager>();
    m_directory = std::make_unique<E2eeDirectoryHttp>(
        *m_network, [provider = core.tokenProvider]() -> QCoro::Task<std::optional<QString>> {
            // The provider is asked on every invocation, so a token changed after construction is
            // picked up; an empty one becomes nullopt.
            const QString token = provider ? provider() : QString();
            co_return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
        });
    E2eeHooks::Options opener = std::move(options.opener);
    if (!opener.prefs)
        opener.prefs = options.prefs;
    if (!opener.clock)
        opener.clock = core.clock;
    // The pipeline is created after the opener and reset before it, so the hook has to check for
    // null: texts becoming openable outside that span post nothing.
    if (!opener.onTextsOpenable)
        opener.onTextsOpenable = [this] {
            if (m_pipeline)
                m_pipeline->post(TextsOpenableEvent{});
        };
    if (!opener.listDevices)
        opener.listDevices
            = [directory = m_directory.get()](QString userId) { return directory->listDevices(std::move(userId)); };
    m_opener = std::make_unique<E2eeHooks>(core, std::move(opener));
    // Both hooks keep a plain pointer to the opener, so the destructor empties them before it
    // resets the opener.
    core.decryptList
        = [hooks = m_opener.get()](std::vector<model::Message> *messages) { return hooks->decryptList(messages); };
    core.openedText = [hooks = m_opener.get()](QString messageId, QString ciphertext) {
        return hooks->messageCache().get(std::move(messageId), std::move(ciphertext));
    };

    // Envelopes: stream → pipeline (opened in order by the hooks, mapped to events) → the sink.
    m_pipeline = std::make_unique<LivePipeline>(sink, m_opener.get());
    // The stub is looked up per subscription because a renewal replaces it. Renewing comes first,
    // otherwise the reference returned could belong to the stub just replaced.
    m_stream = std::make_unique<LiveStream>(
        [core = m_core.get()]() -> gen::ChatServiceClient & {
            core->renewChannelIfOld();
            return core->chatClient();
        },
        core.tokenProvider, core.clientId, *m_pipeline, *core.clock);
    m_stream->setFreshConnect([core = m_core.get()] { core->freshConnect(); });
    // GetState(false) only reads the state and does not push an idle channel into connecting;
    // having no channel yet counts as not ready.
    m_stream->setChannelReady(
        [core = m_core.get()] { return core->channel && core->channel->GetState(false) == GRPC_CHANNEL_READY; });
    // Unlike the readiness check, this opens the channel when there is none. A QCoro task starts
    // running when called, so dropping the returned object does not stop the question.
    m_stream->setProbe([core = m_core.get()](qint64 deadlineMs, std::function<void(int)> done) {
        auto asking = askWhoAmI(core->openChannel(), core->tokenProvider, core->ban, deadlineMs, std::move(done));
        Q_UNUSED(asking); // the frame frees itself when the answer is in
    });
}

ServerSession::~ServerSession()
{
    // Nothing of this session runs for work that outlives it.
    m_stream.reset(); // no envelope arrives any more
    m_pipeline.reset(); // nothing is delivered any more, whatever the opener still finishes
    // The ban object is shared with auth clients and may outlive the session, so its hook is
    // emptied here.
    m_ban->setOnBanned({});
    m_core->decryptList = nullptr;
    m_core->openedText = nullptr;
    m_core->callbacks = {};
    m_opener.reset(); // before the directory it lists devices through
}

void ServerSession::signOut()
{
    // Only the key and the stream are touched: core, channel and pipeline stay, so a later
    // connect() can reuse them.
    m_opener->forgetAccountKey();
    m_stream->close();
}

QCoro::Task<> ServerSession::saveChatsSnapshot(std::vector<model::Chat> chats)
{
    OfflineStore::JsonList list;
    // The list is cut at the front kMaxChats entries, so the caller's order decides which chats
    // are kept. All records are converted before the save starts.
    list.reserve(std::min(chats.size(), size_t(OfflineStore::kMaxChats)));
    for (const model::Chat &chat : chats) {
        if (list.size() >= size_t(OfflineStore::kMaxChats))
            break;
        list.push_back(m_opener->snapshotForm(chat).toJson());
    }
    return m_offline.saveChats(std::move(list));
}

QCoro::Task<> ServerSession::saveHistorySnapshot(QString chatId, std::vector<model::Message> messages)
{
    // Keeps the tail: with 20 messages over the limit, first is 20 and the loop starts there.
    // Sizes are unsigned, so the comparison has to precede the subtraction, which would otherwise
    // wrap for short histories.
    const size_t first = messages.size() > size_t(OfflineStore::kMaxMessages)
        ? messages.size() - size_t(OfflineStore::kMaxMessages)
        : 0;
    OfflineStore::JsonList list;
    list.reserve(messages.size() - first);
    for (size_t i = first; i < messages.size(); ++i)
        list.push_back(m_opener->snapshotForm(messages[i]).toJson());
    return m_offline.saveHistory(std::move(chatId), std::move(list));
}

QCoro::Task<std::optional<std::vector<model::Chat>>> ServerSession::loadChatsSnapshot()
{
    // The session may be destroyed during the await, and this weak reference is how the resumed
    // code notices before going on.
    const std::weak_ptr<ServiceCore> alive = m_core;
    const auto loaded = co_await m_offline.loadChats();
    if (!loaded || alive.expired())
        co_return std::nullopt;
    std::vector<model::Chat> chats;
    chats.reserve(loaded->size());
    for (const model::Json &json : *loaded) {
        if (auto chat = model::Chat::fromJson(json))
            chats.push_back(std::move(*chat));
    }
    co_return chats;
}

QCoro::Task<std::optional<std::vector<model::Message>>> ServerSession::loadHistorySnapshot(QString chatId)
{
    const std::weak_ptr<ServiceCore> alive = m_core; // gone: so is the session
    const auto loaded = co_await m_offline.loadHistory(std::move(chatId));
    if (!loaded || alive.expired())
        co_return std::nullopt;
    // The opener edits the messages through a plain pointer, so the vector sits on the heap, owned
    // by this frame, until that task ends.
    auto messages = std::make_shared<std::vector<model::Message>>();
    messages->reserve(loaded->size());
    for (const model::Json &json : *loaded) {
        if (auto message = model::Message::fromJson(json))
            messages->push_back(std::move(*message));
    }
    // The opener's task holds its own state: it ends on it even when the session goes meanwhile.
    co_await m_opener->openFromCache(messages.get());
    // No second check for the session is needed, since only the frame's own vector is read after
    // the wait.
    co_return std::move(*messages);
}

QString ServerSession::makeClientId()
{
    // The qualifier matters: the bare name would find this member and recurse.
    return services::makeClientId();
}

const QString &ServerSession::clientId() const
{
    return m_core->clientId;
}

QString ServerSession::myUserId() const
{
    return m_core->myUserId;
}

void ServerSession::setMyUserId(const QString &id)
{
    m_core->myUserId = id;
}

} // namespace services
