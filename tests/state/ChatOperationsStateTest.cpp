/*
 * Checks the one-line chat previews and the operations of leaving, deleting and switching chats.
 * The preview tests pass tables of input and expected line to plain functions. The others run on
 * the shared fixture: they load chats from the fake backend, act through the parts of the state,
 * and compare the toast, the chat list, the drafts and the recorded backend calls. The list of
 * calls grows through a test, so it is cleared just before a step whose calls are checked.
 */
#include "AppStateFixture.h"

#include "l10n/L10n.h"
#include "state/stores/MessagePreview.h"
#include "util/Markdown.h"

namespace {

model::Message withText(const QString &text)
{
    model::Message m;
    m.text = text;
    return m;
}

TEST(MessagePreview, Table)
{
    // Payloads are left at their defaults where their presence alone should pick the line; fields
    // are filled in only where they change the wording.
    model::Message voice;
    voice.voice = model::VoiceData{};
    model::Message circle;
    circle.circle = model::CircleVideo{};
    model::Message joined;
    joined.system = model::SystemEvent{QStringLiteral("join"), {}, {}};
    model::Message otherSystem;
    otherSystem.system = model::SystemEvent{QStringLiteral("kick"), {}, {}};
    model::Message missed;
    missed.call = model::CallLog{};
    missed.call->result = QStringLiteral("missed");
    model::Message call;
    // A call log without a result gets the plain call line, while "missed" above has a line of its
    // own.
    call.call = model::CallLog{};
    model::Message poll;
    poll.poll = model::PollData{};
    poll.poll->question = QStringLiteral("Куда идём?");
    model::Message lockedPoll;
    lockedPoll.poll = model::PollData{};
    // A question that starts with the lock sign must not reach the preview; the line falls back to
    // the bare word for a poll.
    lockedPoll.poll->question = QStringLiteral("🔒 секрет");
    model::Message photo;
    photo.photo = true;
    model::Message gif;
    gif.gif = model::GifData{};
    model::Message attach;
    attach.attach = model::AttachData{};
    attach.attach->title = QStringLiteral("отчёт.pdf");
    model::MediaFile image;
    image.isImage = true;
    model::MediaFile doc;
    model::Message oneImage;
    // A single item is named without a number, several of one kind add their count, and different
    // kinds together become files: three images give "(3)", an image with a document gives files
    // "(2)".
    oneImage.media = {image};
    model::Message threeImages;
    threeImages.media = {image, image, image};
    model::Message mixed;
    mixed.media = {image, doc};
    model::MediaFile video;
    video.kind = QStringLiteral("video");
    model::Message oneVideo;
    oneVideo.media = {video};
    model::Message twoVideos;
    twoVideos.media = {video, video};
    model::Message empty;

    // The spoiler row is compared with the helper's own output, so it checks that the preview
    // agrees with that helper, not what the helper hides.
    const std::pair<model::Message, QString> cases[] = {
        {withText(QStringLiteral("\x01TLKE1:abc")), QStringLiteral("Старое зашифрованное сообщение")},
        {withText(QStringLiteral("talvik://eq?on=1&g=1,2,3")), QStringLiteral("Настройки эквалайзера")},
        {withText(QStringLiteral("||тайна|| раскрыта")),
            util::previewWithoutSpoilers(QStringLiteral("||тайна|| раскрыта"))},
        {voice, QStringLiteral("🎤 Голосовое сообщение")},
        {circle, QStringLiteral("🎥 Видеосообщение")},
        {joined, QStringLiteral("Новый участник")},
        {otherSystem, QString()}, // falls through to the later rows
        {missed, QStringLiteral("📞 Пропущенный звонок")},
        {call, QStringLiteral("📞 Звонок")},
        {poll, QStringLiteral("📊 Куда идём?")},
        {lockedPoll, QStringLiteral("📊 Опрос")},
        {photo, QStringLiteral("Фото")},
        {gif, QStringLiteral("GIF")},
        {attach, QStringLiteral("отчёт.pdf")},
        {oneImage, QStringLiteral("📷 Фото")},
        {threeImages, QStringLiteral("📷 Фото (3)")},
        {mixed, QStringLiteral("📎 Файлы (2)")},
        {oneVideo, QStringLiteral("📹 Видео")},
        {twoVideos, QStringLiteral("📹 Видео (2)")},
        {empty, QString()},
    };
    for (const auto &[message, expected] : cases)
        EXPECT_EQ(state::msgPreview(message), expected);
    // The own mark goes in front of a written text, but a call line stays without it.
    EXPECT_EQ(state::ownPreview(QStringLiteral("привет")), QStringLiteral("Ты: привет"));
    EXPECT_EQ(state::ownPreview(QStringLiteral("📞 Звонок")), QStringLiteral("📞 Звонок"));
}

// The chat list keeps its lines in the source language and shows them in the interface language: the own mark and
// the fixed lines are looked up piece by piece, what people wrote stays as written.
TEST(MessagePreview, ShownInTheInterfaceLanguage)
{
    // The translations live in one shared instance, so the test starts from a reset one and resets
    // it again at the end, or its last locale would carry over into later tests.
    l10n::L10n::I().reset();
    l10n::L10n::I().loadBundled();
    const QString link = QStringLiteral("talvik://eq?on=1&g=1,2,3");
    // Under "ru" each stored line must come back unchanged, under "en" it must match the second
    // column. The count in brackets survives the lookup, and a text that merely begins with a
    // known word, like the one about the sea, is left alone.
    const std::pair<const char *, const char *> cases[] = {
        {"Ты: привет", "You: привет"},
        {"Ты: Фото", "You: Photo"},
        {"📷 Фото", "📷 Photo"},
        {"📷 Фото (3)", "📷 Photo (3)"},
        {"📎 Файлы (2)", "📎 Files (2)"},
        {"Ты: 📎 Файл", "You: 📎 File"},
        {"📞 Звонок", "📞 Call"},
        {"📹 Видео", "📹 Video"},
        {"Ты: Старое зашифрованное сообщение", "You: Old encrypted message"},
        {"Фото с моря", "Фото с моря"}, // a text someone wrote
        {"📊 Куда идём?", "📊 Куда идём?"}, // a poll's question
        {"", ""},
    };
    for (const char *locale : {"ru", "en"}) {
        l10n::L10n::I().setLocale(QLatin1String(locale));
        // One side is a string_view, so the text is compared and not the two pointers.
        const bool english = locale == std::string_view("en");
        for (const auto &[stored, shown] : cases) {
            const QString in = QString::fromUtf8(stored);
            EXPECT_EQ(state::shownPreview(in), english ? QString::fromUtf8(shown) : in) << locale << " " << stored;
        }
        // A typed equaliser link reads as its settings, on the sender's row as on the receiver's.
        EXPECT_EQ(state::shownPreview(link),
            english ? QStringLiteral("Equalizer settings") : QStringLiteral("Настройки эквалайзера"));
        EXPECT_EQ(state::shownPreview(QStringLiteral("Ты: ") + link),
            english ? QStringLiteral("You: Equalizer settings") : QStringLiteral("Ты: Настройки эквалайзера"));
    }
    l10n::L10n::I().reset();
}

} // namespace

// No answer means the member has left. The answer "owner" makes the state delete the group
// instead, and deleteOk decides how that ends. The plain refusal and the failed deletion both show
// an error and fetch the list again.
TEST_F(AppStateTest, LeaveOutcomes)
{
    struct Case
    {
        const char *name;
        std::optional<QString> answer;
        bool deleteOk;
        QString toast;
        bool refreshed;
    };
    const Case cases[] = {
        {"left", std::nullopt, true, "Вы вышли из группы", false},
        {"refused", QString("error"), true, "Не удалось выйти", true},
        {"owner, deleted", QString("owner"), true, "Группа удалена", false},
        {"owner, delete failed", QString("owner"), false, "Не удалось удалить", true},
    };
    for (const auto &c : cases) {
        // The group is made afresh because an earlier case may have taken it out of the list. Its
        // owner is not the signed-in "u1", so it is the service's answer and not this record that
        // leads to the deletion.
        auto group = chat("g", "", true);
        group.kind = "group";
        group.ownerId = "someone";
        // The backend's list keeps "g" whatever the answer to leaving is, which is why a refresh
        // finds it again.
        loadChats({group, chat("a")});
        // The last check counts any fetchChats call, so syncing that runs by itself has to be off.
        app->chatList()->stopAutoSync();
        backend.removeMemberAnswer = c.answer;
        backend.deleteOwnedAnswer = c.deleteOk;
        // Drops the calls made while loading, or the fetch from loadChats() would pass for a
        // refresh.
        backend.calls.clear();
        app->chatList()->leaveChat("g");
        QCoreApplication::processEvents();
        // Gone at once; a refusal's refresh brings it back with the service's list.
        EXPECT_EQ(app->chatList()->find("g") == nullptr, !c.refreshed) << c.name;
        EXPECT_EQ(app->toast(), c.toast) << c.name;
        EXPECT_EQ(!backend.callsStartingWith("fetchChats").isEmpty(), c.refreshed) << c.name;
    }
}

// The message comes in through the live path, and its arrival alone must take the id off the list
// of deleted chats.
TEST_F(AppStateTest, ADeletedDirectChatComesBackWithAMessage)
{
    loadChats({chat("dm_u1_u2", "u2"), chat("b")});
    app->chatList()->deleteChat("dm_u1_u2");
    EXPECT_TRUE(app->chatList()->deletedChats().contains("dm_u1_u2"));
    EXPECT_EQ(app->toast(), QStringLiteral("Чат удалён"));
    app->live()->ingestRemote("dm_u1_u2", message("m1", 1));
    EXPECT_FALSE(app->chatList()->deletedChats().contains("dm_u1_u2"));
}

// The openings run in sequence on one state, so each step starts from the chat and the drafts the
// step before left behind.
TEST_F(AppStateTest, ActiveChatResolutionAndDraftSwitching)
{
    loadChats({chat("a"), chat("b")});
    // A direct chat not in the list is made up from the user card.
    app->nav()->userCache().insert(
        "u2", model::UserResult{"u2", "Борис", "g", "Б", {}, {}, {}, {}, false, {}, false, {}, {}, {}});
    // The signed-in user is "u1", so the other half of "dm_u1_u2" names the peer, whose card was
    // inserted above. hasActiveChat() stays false although activeChat() gives a filled record.
    app->nav()->openChat("dm_u1_u2");
    EXPECT_EQ(app->nav()->activeChat().name, QStringLiteral("Борис"));
    EXPECT_EQ(app->nav()->activeChat().peerId, QStringLiteral("u2"));
    EXPECT_FALSE(app->nav()->hasActiveChat());
    // An id that names nothing gives the empty record.
    app->nav()->openChat("nothing");
    EXPECT_TRUE(app->nav()->activeChat().id.isEmpty());

    open("a");
    app->composer()->setDraft("  черновик  ");
    backend.calls.clear();
    open("b");
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    // Of the three blanks after "a" one is the separator and two belong to the draft, which is
    // sent exactly as typed.
    EXPECT_EQ(backend.callsStartingWith("setDraft a"), QStringList{"setDraft a   черновик  "});
    open("a");
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("  черновик  "));
    // Leaving with only blanks clears the stored draft and the service's.
    app->composer()->setDraft("   ");
    backend.calls.clear();
    open("b");
    // The entry ends in the separator because the text part is empty: the typed blanks are not
    // sent on.
    EXPECT_EQ(backend.callsStartingWith("setDraft a"), QStringList{"setDraft a "});
    open("a");
    EXPECT_TRUE(app->composer()->draftText().isEmpty());

    // Opening a chat with unread messages remembers the count and clears it.
    app->live()->ingestRemote("b", message("x", 3));
    // Chat "a" is the open one here, so both messages count as unread in "b".
    app->live()->ingestRemote("b", message("y", 4));
    open("b");
    EXPECT_EQ(app->nav()->unreadAtOpen(), 2);
    EXPECT_EQ(app->chatList()->find("b")->unread, 0);
}
