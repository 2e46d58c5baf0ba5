// The local service's side of stickers and posts: channel post suggestions with their rights, the emoji
// status others see from the account's settings, and sticker texts as large as an inline SVG sticker.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {

const QString kAnna = QStringLiteral("anna@zelmor.local");
const QString kBoris = QStringLiteral("boris@zelmor.local");
const QString kAnnaPassword = QStringLiteral("anna-local-1");
const QString kBorisPassword = QStringLiteral("boris-local-2");
const std::string kChannel = "c5"; // owned by Anna, Boris reads it
// Stands for a chat that is not a channel in the first test; in the second it is the chat whose
// status Boris reads and the one the stickers are sent to.
const std::string kAnnaBoris = "dm_u1_u2";

// Makes a coroutine call blocking: waitFor runs a Qt event loop until the task is finished, so the
// events the task depends on are still handled while the test waits.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class StickerService : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can take a running service
    // for granted.
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    }
    // Has to be declared before service, whose initializer takes its path. Members are destroyed
    // in reverse order, so the folder is removed after the service object is gone.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
};

} // namespace

TEST_F(StickerService, SuggestionsWaitForTheChannelsAdminsAndPublishAsPosts)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);

    auto suggest = [&](const localtest::RawClients &raw, const std::string &chat, const std::string &text) {
        wire::SuggestPostRequest r;
        r.set_chat_id(chat);
        r.set_text(text);
        return await(raw.chat->suggestPost(r)).code();
    };
    // Returns the whole reply rather than its code, because the callers check both the refusal of
    // a reader and the entries an admin gets.
    auto list = [&](const localtest::RawClients &raw) {
        wire::ListSuggestionsRequest r;
        r.set_chat_id(kChannel);
        return await(raw.chat->listSuggestions(r));
    };
    auto act = [&](const localtest::RawClients &raw, bool approve, const std::string &id) {
        wire::SuggestionActionRequest r;
        r.set_chat_id(kChannel);
        r.set_suggestion_id(id);
        return (approve ? await(raw.chat->approveSuggestion(r)) : await(raw.chat->rejectSuggestion(r))).code();
    };

    // Two suggestions, so that one can be approved and the other rejected below. The refused calls
    // after them must leave nothing behind, which the count of 2 in Anna's list confirms.
    EXPECT_EQ(suggest(borisRaw, kChannel, "Первый пост"), 0);
    EXPECT_EQ(suggest(borisRaw, kChannel, "Второй пост"), 0);
    EXPECT_EQ(suggest(borisRaw, kChannel, ""), 3) << "an empty post";
    EXPECT_EQ(suggest(borisRaw, kAnnaBoris, "не канал"), 3) << "only channels take suggestions";
    EXPECT_EQ(suggest(borisRaw, "nope", "x"), 5);
    EXPECT_EQ(list(borisRaw).code(), 7) << "readers do not review";

    const auto waiting = list(annaRaw);
    ASSERT_TRUE(waiting.ok());
    ASSERT_EQ(waiting.value.suggestions_size(), 2);
    EXPECT_EQ(waiting.value.suggestions(0).author_name(), "Борис Ковалёв");
    EXPECT_EQ(waiting.value.suggestions(0).text(), "Первый пост");
    const std::string first = waiting.value.suggestions(0).id();
    const std::string second = waiting.value.suggestions(1).id();

    // The refused attempt must not use the suggestion up: Anna's approval of the same id succeeds
    // right after it. Her second approval then gets 5, the code an unknown chat got above, since
    // the id is no longer waiting.
    EXPECT_EQ(act(borisRaw, true, first), 7) << "a reader cannot publish";
    EXPECT_EQ(act(annaRaw, true, first), 0);
    EXPECT_EQ(act(annaRaw, true, first), 5) << "published once";
    EXPECT_EQ(act(annaRaw, false, second), 0);
    EXPECT_EQ(list(annaRaw).value.suggestions_size(), 0);

    // With a limit of 1 the page holds just the newest message. Had rejecting the second
    // suggestion published it too, its text would stand here instead of the first one's.
    wire::HistoryRequest history;
    history.set_chat_id(kChannel);
    history.set_limit(1);
    const auto page = await(borisRaw.chat->getHistory(history));
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page.value.messages_size(), 1);
    EXPECT_EQ(page.value.messages(0).text(), "Первый пост");

    // Waiting suggestions survive a restart.
    EXPECT_EQ(suggest(borisRaw, kChannel, "После перезапуска"), 0);
    service.stop();
    ASSERT_TRUE(service.start({})); // same data folder, no seeding
    // The clients are built anew for the restarted service, but with the token from before the
    // stop, so this also needs Anna's session to have survived.
    const auto again = list(localtest::rawClients(service, anna->token));
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again.value.suggestions_size(), 1);
    EXPECT_EQ(again.value.suggestions(0).text(), "После перезапуска");
}

TEST_F(StickerService, EmojiStatusComesFromTheAccountsSettingsAndStickerTextsFitInlineSvg)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);

    // Reads Anna's status the way Boris gets it, from the entry of their chat in his own list. The
    // fallback text keeps a chat that is absent from passing for an empty status.
    auto peerStatus = [&] {
        const auto chats = await(borisRaw.chat->getChats(wire::Empty()));
        for (const auto &c : chats.value.chats()) {
            if (c.id() == kAnnaBoris)
                return c.emoji_status();
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(peerStatus(), "");
    wire::UpdateSettingsRequest settings;
    settings.set_settings_json(R"({"notif":{},"emojiStatus":"😎"})");
    ASSERT_TRUE(await(annaRaw.auth->updateSettings(settings)).ok());
    EXPECT_EQ(peerStatus(), "😎");
    wire::GetUserRequest user;
    user.set_user_id("u1");
    EXPECT_EQ(await(borisRaw.chat->getUser(user)).value.emoji_status(), "😎");
    // The update itself is accepted although the value is a number. The status must then turn
    // empty rather than stay at the emoji set before.
    settings.set_settings_json(R"({"emojiStatus":42})");
    ASSERT_TRUE(await(annaRaw.auth->updateSettings(settings)).ok());
    EXPECT_EQ(peerStatus(), "") << "a status that is not a text is none";

    // A custom sticker with inline SVG of 48 KiB travels; a larger text is refused.
    wire::SendRequest send;
    send.set_chat_id(kAnnaBoris);
    // The whole text is 4 + 49152 + 100 = 49256 bytes: prefix, 48 KiB of content and some room for
    // what surrounds it. The refused one below has 71680 bytes, so the limit lies somewhere
    // between the two.
    send.set_sticker("cst:" + std::string(49152 + 100, 'x'));
    EXPECT_TRUE(await(annaRaw.chat->sendMessage(send)).ok());
    send.set_sticker(std::string(70 * 1024, 'x'));
    EXPECT_EQ(await(annaRaw.chat->sendMessage(send)).code(), 3);
}
