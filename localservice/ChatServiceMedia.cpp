// Media, GIFs, polls and translation: the parts of a sent message beside its text, voting, adding options
// and closing polls, the favourite GIFs of an account and the fixed translation table.
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/MediaParts.h"
#include "localservice/Views.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace localservice {

namespace {

constexpr int kMaxMediaItems = 100; // the app sends 10 at most; forwarded albums may carry more
// One ceiling serves three checks: the options of a poll being sent, options added later, and the
// number of ids in one vote request.
constexpr int kMaxPollOptions = 12;
// Besides the poll question and its options, this limit is also applied to media names in
// checkParts.
constexpr std::size_t kPollText = 255;
constexpr std::size_t kUrl = 2048;
constexpr std::size_t kMaxFavoriteGifs = 200;

// Wall-clock Unix milliseconds, the unit closes_at is compared in. The clock is not monotonic, so
// changing the system time can move a poll past its deadline or back before it.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stored parts and favourite GIFs are kept as this JSON text. Fields keep their proto spelling, so
// closes_at is not written as closesAt; the parser in fromJsonText accepts both spellings.
std::string toJsonText(const google::protobuf::Message &message)
{
    std::string out;
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(message, &out, options);
    return out;
}

// Returns false on malformed JSON and, with the default parse options, on a field name the message
// type does not know. A failed parse may leave `message` partly filled, so callers have to clear
// or discard it.
bool fromJsonText(const std::string &text, google::protobuf::Message &message)
{
    return google::protobuf::util::JsonStringToMessage(text, &message).ok();
}

// Decodes the JSON kept in message.parts into a fresh copy. Editing the result changes nothing in
// the store until it is serialised back, as AddPollOption does. Empty or unreadable text gives a
// message with no parts, so callers test has_poll() and the like instead of handling an error.
talvik::Message storedParts(const StoredMessage &message)
{
    talvik::Message parts;
    if (!message.parts.empty() && !fromJsonText(message.parts, parts))
        parts.Clear();
    return parts;
}

// Three independent causes close a poll: the flag ClosePoll sets on the message, the closed field
// inside the stored poll, and a deadline that has been reached. A closes_at of 0 means no
// deadline, and the exact millisecond of the deadline already counts as closed. Nothing is written
// when a deadline passes; the state is worked out on each call.
bool pollClosed(const StoredMessage &message, const talvik::PollData &poll)
{
    return message.pollClosed || poll.closed() || (poll.closes_at() > 0 && nowMs() >= poll.closes_at());
}

// Votes are stored per option as lists of user ids, so finding out whether a user voted means
// scanning the list of each option that has votes.
bool votedIn(const StoredMessage &message, const std::string &userId)
{
    for (const auto &[option, voters] : message.pollVotes) {
        if (std::find(voters.begin(), voters.end(), userId) != voters.end())
            return true;
    }
    return false;
}

// The poll as `viewerId` sees it: counts, own marks, total voters and, when shown, the voters' names.
talvik::PollData pollView(
    State &state, const StoredMessage &message, talvik::PollData poll, const std::string &viewerId)
{
    // Collects distinct people, since a voter in a multiple-choice poll appears under several
    // options. If A picks o1 and o2 and B picks o2, the options show 1 and 2 votes while
    // total_voters is 2.
    std::set<std::string> voters;
    // `poll` was passed by value, so the counts and marks of one viewer never reach the caller's
    // poll or another viewer's copy.
    for (auto &option : *poll.mutable_options()) {
        option.clear_voter_names();
        const auto it = message.pollVotes.find(option.id());
        const std::vector<std::string> none;
        // An option nobody chose has no entry in pollVotes. Both branches are const lvalues, so
        // the reference binds without copying, and `none` lives until the end of this pass.
        const std::vector<std::string> &ids = it == message.pollVotes.end() ? none : it->second;
        option.set_votes(int(ids.size()));
        option.set_me(std::find(ids.begin(), ids.end(), viewerId) != ids.end());
        for (const auto &id : ids) {
            voters.insert(id);
            if (poll.show_who_voted()) {
                // A voter whose account is not found is still listed, under the user id.
                const Account *account = state.account(id);
                option.add_voter_names(account ? account->name : id);
            }
        }
    }
    poll.set_total_voters(int(voters.size()));
    poll.set_i_voted(voters.contains(viewerId));
    // Clients receive one closed flag, whichever of the causes in pollClosed applies.
    poll.set_closed(pollClosed(message, poll));
    return poll;
}

// The poll message of a request: the chat is the caller's and the message carries a poll.
grpc::Status findPoll(State &state, const std::string &chatId, const std::string &messageId, const Caller &caller,
    StoredChat *&chat, StoredMessage *&message, talvik::Message &parts)
{
    // On success `chat` and `message` point into the state, while `parts` is a decoded copy owned
    // by the caller. References to its poll stay valid only as long as that copy does.
    if (auto s = findChat(state, chatId, caller, chat); !s.ok())
        return s;
    message = chat->message(messageId);
    if (!message)
        return messageNotFound();
    parts = storedParts(*message);
    if (!parts.has_poll())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the message has no poll");
    return grpc::Status::OK;
}

// Every member gets the poll as they see it; the caller gets it as the answer.
void publishPoll(LocalService &service, State &state, const StoredChat &chat, const StoredMessage &message,
    const talvik::PollData &poll, const Caller &caller, talvik::PollUpdate *answer)
{
    *answer->mutable_poll() = pollView(state, message, poll, caller.userId);
    // The envelope is built per recipient because the own marks and i_voted differ between
    // members. Votes, options and the closed flag must be updated before this call, as the views
    // are computed from `message` and `poll` here.
    broadcast(service, chat, [&](const std::string &userId) {
        talvik::Envelope e;
        e.set_chat_id(chat.id);
        e.set_type("poll");
        e.set_message_id(message.id);
        *e.mutable_poll() = pollView(state, message, poll, userId);
        return e;
    });
    service.store().changed();
}

// Looks for the UTF-8 lead bytes 0xD0 and 0xD1, which cover U+0400 to U+047F; "П", for example, is
// D0 9F. Continuation bytes lie between 0x80 and 0xBF, so they cannot be mistaken for these. One
// such letter is enough, even in otherwise Latin text.
bool isCyrillic(const std::string &text)
{
    // A lead byte needs a byte after it, so the last byte is not examined. Writing i + 1 < size()
    // instead of i < size() - 1 keeps the unsigned arithmetic from wrapping on empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xD0 || c == 0xD1)
            return true;
    }
    return false;
}

} // namespace

// Decides whether partsOf stores anything. A part kind added to the request has to be listed here
// too, or a message carrying only that kind would be stored without it.
bool hasParts(const talvik::SendRequest &r)
{
    return r.photo() || r.media_size() > 0 || r.has_gif() || r.has_attach() || r.has_poll();
}

// Checks the request before partsOf turns it into stored JSON. The first failing field decides the
// answer, and parts that are absent are skipped.
grpc::Status checkParts(const talvik::SendRequest &r)
{
    if (r.media_size() > kMaxMediaItems)
        return invalid("media has more than " + std::to_string(kMaxMediaItems) + " items");
    for (const auto &item : r.media()) {
        if (auto s = checkField("media url", item.url(), kUrl); !s.ok())
            return s;
        if (auto s = checkField("media name", item.name(), kPollText, false); !s.ok())
            return s;
    }
    if (r.has_gif()) {
        if (auto s = checkField("gif url", r.gif().url(), kUrl); !s.ok())
            return s;
    }
    if (r.has_poll()) {
        const auto &poll = r.poll();
        if (auto s = checkField("poll question", poll.question(), kPollText); !s.ok())
            return s;
        // Only the count and the texts are checked here. Missing or repeated option ids are
        // accepted, because partsOf replaces them.
        if (poll.options_size() < 2 || poll.options_size() > kMaxPollOptions)
            return invalid("a poll has 2 to " + std::to_string(kMaxPollOptions) + " options");
        for (const auto &option : poll.options()) {
            if (auto s = checkField("poll option", option.text(), kPollText); !s.ok())
                return s;
        }
    }
    return grpc::Status::OK;
}

// Builds the JSON that storedParts later reads back. A request without parts gives an empty
// string, which applyParts takes as nothing to add.
std::string partsOf(const talvik::SendRequest &r)
{
    if (!hasParts(r))
        return {};
    talvik::Message parts;
    if (r.photo())
        parts.set_photo(true);
    *parts.mutable_media() = r.media();
    if (r.has_gif())
        *parts.mutable_gif() = r.gif();
    if (r.has_attach())
        *parts.mutable_attach() = r.attach();
    if (r.has_poll()) {
        talvik::PollData poll = r.poll();
        std::set<std::string> used;
        int next = 1;
        for (auto &option : *poll.mutable_options()) {
            // Votes are keyed by option id, so ids must be present and unique within the poll. A
            // usable id is kept and others get the next free "oN": the incoming ids "", "o1", "o1"
            // become o1, o2, o3, because the first option has already taken o1 when the second is
            // reached.
            if (option.id().empty() || used.contains(option.id())) {
                while (used.contains("o" + std::to_string(next)))
                    ++next;
                option.set_id("o" + std::to_string(next));
            }
            used.insert(option.id());
            // Counts, marks and names are derived from pollVotes whenever the poll is viewed.
            // Clearing them, and the totals below, keeps figures supplied by the sender out of the
            // stored poll.
            option.clear_votes();
            option.clear_me();
            option.clear_voter_names();
        }
        poll.clear_total_voters();
        poll.clear_i_voted();
        poll.clear_closed();
        *parts.mutable_poll() = std::move(poll);
    }
    return toJsonText(parts);
}

// Adds the stored parts to an outgoing message for one viewer. A poll is first replaced by that
// viewer's view, since the stored one holds no counts.
void applyParts(State &state, talvik::Message &out, const StoredMessage &message, const std::string &viewerId)
{
    if (message.parts.empty())
        return;
    talvik::Message parts = storedParts(message);
    if (parts.has_poll())
        *parts.mutable_poll() = pollView(state, message, parts.poll(), viewerId);
    // MergeFrom leaves fields of `out` alone where `parts` has them unset, so text and ids already
    // filled in survive. Repeated fields are appended, however, so `out` must not already contain
    // the media or they would appear twice.
    out.MergeFrom(parts);
}

// Gives a short label for the parts of a message. The order of the tests is the priority when
// several parts are present: call, poll, GIF, photo flag, media. Other parts, or none, give an
// empty string.
std::string partsPreview(const StoredMessage &message)
{
    const talvik::Message parts = storedParts(message);
    if (parts.has_call())
        return parts.call().result() == "missed" ? "📞 Пропущенный звонок" : "📞 Звонок";
    if (parts.has_poll())
        return "📊 " + parts.poll().question();
    if (parts.has_gif())
        return "GIF";
    if (parts.photo())
        return "📷 Фото";
    // The size test matters because all_of is true for an empty range, which would label a message
    // without media as a file. Files and audio may mix and still read as a file, while any other
    // mixture, such as a video with a file, falls back to the photo label.
    if (parts.media_size() > 0) {
        const bool allFiles = std::all_of(parts.media().begin(), parts.media().end(),
            [](const auto &m) { return m.kind() == "file" || m.kind() == "audio"; });
        const bool allVideos = std::all_of(
            parts.media().begin(), parts.media().end(), [](const auto &m) { return m.kind() == "video"; });
        return allFiles ? "📎 Файл" : allVideos ? "📹 Видео" : "📷 Фото";
    }
    return {};
}

// Translates by exact lookup of the whole text; case and punctuation count, which is why the
// greeting has rows with and without "!". "Привет" with target "de" is detected as "ru" and gives
// "Hallo".
Translation translateFixed(const std::string &text, const std::string &targetLang)
{
    struct Row
    {
        const char *ru;
        const char *en;
        const char *de;
    };
    static const Row kTable[] = {
        {"Привет", "Hello", "Hallo"},
        {"Привет!", "Hello!", "Hallo!"},
        {"Как дела?", "How are you?", "Wie geht's?"},
        {"Доброе утро", "Good morning", "Guten Morgen"},
        {"Спасибо", "Thank you", "Danke"},
        {"До встречи", "See you", "Bis bald"},
        {"Посмотри на это фото", "Look at this photo", "Schau dir dieses Foto an"},
    };
    // Only two source languages are told apart: text without Cyrillic counts as English. German
    // input is therefore compared with the English column, so "Hallo" asked for in "ru" returns as
    // "[ru] Hallo".
    const std::string source = isCyrillic(text) ? "ru" : "en";
    if (source == targetLang)
        return {text, source};
    for (const Row &row : kTable) {
        const char *from = source == "ru" ? row.ru : row.en;
        if (text != from)
            continue;
        // A target without a column matches none of these tests, so even a known phrase reaches
        // the bracketed fallback: "Привет" for "fr" gives "[fr] Привет".
        if (targetLang == "ru")
            return {row.ru, source};
        if (targetLang == "en")
            return {row.en, source};
        if (targetLang == "de")
            return {row.de, source};
    }
    // Outside the table the text comes back marked with the language it was asked for.
    return {"[" + targetLang + "] " + text, source};
}

// Replaces the caller's whole vote with the ids in the request. Each check comes before the first
// change, so a refused request leaves the earlier votes as they were.
ChatServiceImpl::Reactor *ChatServiceImpl::VotePoll(
    Context *ctx, const talvik::VotePollRequest *req, talvik::PollUpdate *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/VotePoll",
        [&] {
            // This bounds the raw list, repeated ids included, before any poll is looked up.
            if (req->option_ids_size() > kMaxPollOptions)
                return invalid("too many options");
            return checkField("message_id", req->message_id(), limits::kId);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            StoredMessage *message = nullptr;
            talvik::Message parts;
            if (auto s = findPoll(state, req->chat_id(), req->message_id(), caller, chat, message, parts); !s.ok())
                return s;
            const talvik::PollData &poll = parts.poll();
            if (pollClosed(*message, poll))
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the poll is closed");
            // The set collapses repeated ids, so "o2" sent twice is one choice and is accepted by
            // a single-choice poll.
            std::set<std::string> chosen(req->option_ids().begin(), req->option_ids().end());
            for (const auto &id : chosen) {
                if (std::none_of(poll.options().begin(), poll.options().end(),
                        [&](const auto &option) { return option.id() == id; }))
                    return invalid("no option " + id);
            }
            if (chosen.size() > 1 && !poll.multiple())
                return invalid("the poll takes one option");
            const bool voted = votedIn(*message, caller.userId);
            if (voted && !chosen.empty() && (poll.quiz() || !poll.allow_revote()))
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the vote cannot be changed");
            // The old marks are removed first, so a new choice replaces the previous one and a
            // user is listed at most once per option. With no ids chosen, the removal is all that
            // happens.
            for (auto &[option, voters] : message->pollVotes)
                std::erase(voters, caller.userId);
            for (const auto &id : chosen)
                message->pollVotes[id].push_back(caller.userId);
            // Drops options left without voters. When A moves from o1 to o2, o1 becomes an empty
            // list and its entry goes, which pollView reads as zero votes.
            std::erase_if(message->pollVotes, [](const auto &entry) { return entry.second.empty(); });
            chat->rewrote(message->id);
            publishPoll(m_service, state, *chat, *message, poll, caller, resp);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::AddPollOption(
    Context *ctx, const talvik::AddPollOptionRequest *req, talvik::PollUpdate *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/AddPollOption",
        [&] {
            if (auto s = checkField("message_id", req->message_id(), limits::kId); !s.ok())
                return s;
            return checkField("text", req->text(), kPollText);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            StoredMessage *message = nullptr;
            talvik::Message parts;
            if (auto s = findPoll(state, req->chat_id(), req->message_id(), caller, chat, message, parts); !s.ok())
                return s;
            talvik::PollData *poll = parts.mutable_poll();
            if (pollClosed(*message, *poll))
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the poll is closed");
            // The sender of the poll may add options even when the poll does not let others do so.
            if (!poll->allow_add_options() && message->senderId != caller.userId)
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "the poll takes no new options");
            if (poll->options_size() >= kMaxPollOptions)
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the poll has all its options");
            std::set<std::string> used;
            for (const auto &option : poll->options())
                used.insert(option.id());
            // Numbering starts just past the option count and skips taken ids. Options o1, o2, o3
            // give o4; options "a" and "o3" start at 3, find it used and also give o4.
            int next = poll->options_size() + 1;
            while (used.contains("o" + std::to_string(next)))
                ++next;
            auto *option = poll->add_options();
            option->set_id("o" + std::to_string(next));
            option->set_text(req->text());
            // `poll` points into the decoded copy, so the new option has to be serialised back
            // into the message. Without this it would show up in this answer and broadcast but be
            // gone at the next read.
            message->parts = toJsonText(parts);
            chat->rewrote(message->id);
            publishPoll(m_service, state, *chat, *message, *poll, caller, resp);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ClosePoll(
    Context *ctx, const talvik::ClosePollRequest *req, talvik::PollUpdate *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/ClosePoll",
        [&] { return checkField("message_id", req->message_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            StoredMessage *message = nullptr;
            talvik::Message parts;
            if (auto s = findPoll(state, req->chat_id(), req->message_id(), caller, chat, message, parts); !s.ok())
                return s;
            // Besides the sender, an admin of the chat may close the poll. The member lookup is
            // dereferenced directly, relying on findPoll having established that the caller
            // belongs to the chat.
            if (message->senderId != caller.userId && !isAdmin(*chat->member(caller.userId)))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only the author closes the poll");
            // The flag is kept on the message, so the stored JSON need not be rewritten. It must
            // be set before publishPoll, whose views read it through pollClosed. Closing a closed
            // poll again succeeds and publishes it again.
            message->pollClosed = true;
            chat->rewrote(message->id);
            publishPoll(m_service, state, *chat, *message, parts.poll(), caller, resp);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ToggleFavoriteGif(
    Context *ctx, const talvik::ToggleFavoriteGifRequest *req, talvik::ToggleFavoriteGifResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/ToggleFavoriteGif",
        [&] {
            if (auto s = checkField("gif id", req->gif().id(), limits::kId); !s.ok())
                return s;
            return checkField("gif url", req->gif().url(), kUrl, false);
        },
        [&](const Caller &caller, State &state) {
            Account *account = state.account(caller.userId);
            if (!account)
                return unauthenticated();
            auto &list = account->favoriteGifs;
            // GIFs are matched by id alone, so a saved GIF is recognised even if its url or other
            // fields differ. A stored entry that cannot be parsed never matches.
            const auto same = [&](const std::string &text) {
                talvik::GifData gif;
                return fromJsonText(text, gif) && gif.id() == req->gif().id();
            };
            const auto before = list.size();
            std::erase_if(list, same);
            // An unchanged size means nothing was erased, so the GIF was not a favourite and is
            // added now. With 5 entries, a match leaves 4 and reports false; no match leads to 6
            // and reports true.
            const bool favorited = list.size() == before;
            if (favorited) {
                // New entries go to the front, so the cut below drops the oldest: adding to a full
                // list of 200 makes 201, and the last one is removed.
                list.insert(list.begin(), toJsonText(req->gif()));
                if (list.size() > kMaxFavoriteGifs)
                    list.resize(kMaxFavoriteGifs);
            }
            resp->set_favorited(favorited);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ListFavoriteGifs(
    Context *ctx, const talvik::Empty *, talvik::FavoriteGifList *resp)
{
    return answerAs(m_service, ctx, "ChatService/ListFavoriteGifs", [&](const Caller &caller, State &state) {
        if (const Account *account = state.account(caller.userId)) {
            for (const auto &text : account->favoriteGifs) {
                talvik::GifData gif;
                // An entry that cannot be parsed is left out of the answer but stays in the
                // account's list.
                if (fromJsonText(text, gif))
                    *resp->add_gifs() = std::move(gif);
            }
        }
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::Translate(
    Context *ctx, const talvik::TranslateRequest *req, talvik::TranslateResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/Translate",
        [&] {
            if (auto s = checkField("text", req->text(), limits::kText); !s.ok())
                return s;
            return checkField("target_lang", req->target_lang(), 8);
        },
        [&](const Caller &, State &) {
            // The translation depends only on the request, so the state is neither read nor marked
            // as changed.
            const Translation t = translateFixed(req->text(), req->target_lang());
            resp->set_translated_text(t.text);
            resp->set_detected_source_lang(t.sourceLang);
            return grpc::Status::OK;
        });
}

} // namespace localservice
