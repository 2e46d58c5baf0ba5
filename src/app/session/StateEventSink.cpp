/*
 * Takes one live event, a variant, and runs the one handler that matches its type. Chat events go
 * to the live handlers; comment counts, guilds, voice, calls and account matters go to their own
 * parts of the state. Handlers that are coroutines are detached, so onEvent returns without
 * waiting and a later event may be handled before such work is done. Events for the account are
 * dropped when there is no auth controller.
 */
#include "app/session/StateEventSink.h"

#include "state/AppState.h"
#include "state/Detach.h"
#include "state/auth/AuthController.h"
#include "state/guilds/GuildVoice.h"

namespace app {

namespace {

// Merges the lambdas into one callable; the using line puts their call operators into one overload
// set, without which the calls would be ambiguous. As no lambda here is generic, a new event type
// in the variant does not compile until it gets a handler.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets Overloaded{...} deduce its bases from the lambdas, whose types cannot be written out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

StateEventSink::StateEventSink(state::AppState &app, state::AuthController *auth)
    : m_app(app)
    , m_auth(auth)
{ }

// live() is dereferenced unchecked, so the app state must have its handlers before the first event
// arrives. An unpin uses the pin handler with an empty message id.
void StateEventSink::onEvent(const services::LiveEvent &event)
{
    state::LiveEventHandlers &live = *m_app.live();
    std::visit(
        Overloaded{
            [&](const services::MessageEvent &e) {
                // The message is taken in before the badges move. For a chat "gch_42" both steps
                // run, for a chat "c7" only the first.
                live.ingestRemote(e.chatId, e.message);
                if (e.chatId.startsWith(QLatin1String("gch_")))
                    guildMessage(e.chatId, e.message);
            },
            [&](const services::TypingEvent &e) { live.onRemoteTyping(e.chatId, e.userName, e.userId, e.action); },
            [&](const services::DraftEvent &e) { live.onRemoteDraft(e.chatId, e.text); },
            [&](const services::CommentsEvent &e) {
                m_app.discussion()->applyCountEnvelope(e.chatId, e.postId, e.count);
            },
            [&](const services::ReadEvent &e) { live.onRemoteReadReceipt(e.chatId, e.readerId, e.upToSeq); },
            [&](const services::DeleteEvent &e) { live.onRemoteDelete(e.chatId, e.messageId); },
            [&](const services::ModHideEvent &e) { live.onRemoteModHide(e.chatId, e.messageId); },
            [&](const services::EditEvent &e) { live.onRemoteEdit(e.chatId, e.messageId, e.text, e.opened); },
            [&](const services::ReactEvent &e) { live.onRemoteReact(e.chatId, e.messageId, e.reactions, e.roster); },
            [&](const services::PollEvent &e) { live.onRemotePoll(e.chatId, e.messageId, e.poll); },
            [&](const services::PresenceEvent &e) { live.onRemotePresence(e.userId, e.online); },
            [&](const services::ActivityEvent &e) { live.onRemoteActivity(e.userId, e.activity); },
            [&](const services::PinEvent &e) { live.onRemotePinned(e.chatId, e.messageId); },
            [&](const services::UnpinEvent &e) { live.onRemotePinned(e.chatId, QString()); },
            [&](const services::ModerationEvent &e) { live.onRemoteModeration(e.chatId, e.targetUserId, e.action); },
            [&](const services::StaffReportEvent &) {
                if (m_auth)
                    state::detach(m_auth->account()->loadMyReports(true), QStringLiteral("AppState"));
            },
            [&](const services::StaffNoticeEvent &) {
                if (m_auth)
                    state::detach(m_auth->account()->loadMyNotices(true), QStringLiteral("AppState"));
            },
            [&](const services::StaffQueueEvent &e) {
                // A plain call, not a coroutine, so it is done before onEvent returns.
                if (m_auth)
                    m_auth->staff()->onStaffQueue(e.atMs);
            },
            [&](const services::GuildEvent &e) {
                state::detach(m_app.guilds()->onGuildEvent(e.guildId, e.event), QStringLiteral("GuildState"));
            },
            [&](const services::VoiceEvent &e) {
                // A voice event is dropped when no GuildVoice belongs to the guild state.
                if (state::GuildVoice *voice = state::GuildVoice::of(m_app.guilds()))
                    voice->onVoiceState(e.state);
            },
            [&](const services::RingEvent &e) {
                m_app.calls()->onRemoteRing(e.chatId, e.kind, e.mode, e.callerName, e.callerId);
            },
            [&](const services::ReconnectedEvent &) {
                // The hook is optional and is shared with the event for texts that can now be
                // opened, so it must bear being run more than once.
                if (m_onResubscribed)
                    m_onResubscribed();
            },
            [&](const services::TextsOpenableEvent &) {
                // Texts shown as the placeholder can be opened now: load what is shown again.
                if (m_onResubscribed)
                    m_onResubscribed();
            },
            [&](const services::SlowModeEvent &e) { live.onSlowmodeRejected(e.seconds); },
            [&](const services::WriteBannedEvent &) { live.onWriteBanned(); },
            [&](const services::PermanentBanEvent &) {
                if (m_auth)
                    state::detach(m_auth->lockPermanentlyBanned(), QStringLiteral("AppState"));
            },
            [&](const services::SessionRefusedEvent &) {
                if (m_auth)
                    state::detach(m_auth->confirmSession(), QStringLiteral("AppState"));
            },
        },
        event);
}

// Works out whether the message is the user's own and whether it names the user, and leaves the
// badge decision to the guild state.
void StateEventSink::guildMessage(const QString &channelId, const model::Message &message)
{
    const QString me = m_app.myUserId();
    // The test for an empty id matters: with no known user id, a message with an empty sender
    // would otherwise count as the user's own.
    const bool mine = message.out || (!me.isEmpty() && message.senderId == me);
    const QString handle = m_app.account() ? m_app.account()->username() : QString();
    // An empty handle would leave just "@" to search for, which any text with an at sign contains.
    // With the handle "ann", "hi @Ann" matches because case is ignored; a message without text
    // never does.
    const bool mentionsMe
        = !handle.isEmpty() && message.text.value_or(QString()).contains(u'@' + handle, Qt::CaseInsensitive);
    // Both flags are bools, so swapping them would still compile: the mention comes first, then
    // the user's own message.
    m_app.guilds()->onChannelMessage(channelId, mentionsMe, mine);
}

} // namespace app
