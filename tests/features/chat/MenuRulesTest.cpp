// The rows of the message and chat menus, the saving helpers, the reaction strip and the forward picker.
#include "features/chat/ChatMenuRules.h"
#include "features/chat/ForwardPickerRows.h"
#include "features/chat/MessageMenuRules.h"
#include "state/messages/MessageActions.h"

#include <gtest/gtest.h>

using namespace chat;

// Each case sets a few facts and expects the complete row list, so a row that is added, lost or
// moved fails the case. Facts that are not set count as false.
TEST(MenuRules, TheMessageMenuShowsEachRowUnderItsRule)
{
    struct Case
    {
        const char *name;
        MsgMenuFacts facts;
        QStringList rows;
    };
    // The base for several cases below. As mine is unset, the menu offers "report" and no "edit".
    MsgMenuFacts theirsInGroup;
    theirsInGroup.hasText = theirsInGroup.hasId = theirsInGroup.translateAvailable = true;
    MsgMenuFacts withPin = theirsInGroup;
    withPin.canPin = true;
    MsgMenuFacts ownEdited;
    ownEdited.mine = ownEdited.out = ownEdited.hasText = ownEdited.hasId = true;
    // The kind of attachment picks the copy row: images give "copyImage", documents give
    // "copyFileName" in the document case.
    MsgMenuFacts photo;
    photo.hasId = photo.saveables = photo.images = true;
    // A text selection adds "replyQuote" and "copySelected" beside the plain rows and replaces
    // neither.
    MsgMenuFacts selected = theirsInGroup;
    selected.selection = true;
    // hasId stays unset, as for a message still being sent; "reply", "edit" and "forward" are
    // offered all the same.
    MsgMenuFacts saved;
    saved.mine = saved.out = saved.hasText = saved.savedChat = true;
    // "report" goes because of the system flag, "translate" because its own fact is cleared.
    MsgMenuFacts system = theirsInGroup;
    system.system = true;
    system.translateAvailable = false;
    MsgMenuFacts document;
    document.hasId = document.saveables = document.documents = true;
    // Failure outranks the other facts. The pin right, translation and selection are switched on
    // here to show that they add no rows.
    MsgMenuFacts refusedText = ownEdited;
    refusedText.hasId = false;
    refusedText.failed = refusedText.retryable = refusedText.editableBeforeRetry = true;
    refusedText.canPin = refusedText.translateAvailable = refusedText.selection = true;
    // Losing editableBeforeRetry removes "edit", and the images bring no save or copy rows.
    // "copyText" stays because hasText is inherited from ownEdited.
    MsgMenuFacts failedAlbum = refusedText;
    failedAlbum.editableBeforeRetry = false;
    failedAlbum.saveables = failedAlbum.images = true;
    MsgMenuFacts failedNote;
    failedNote.mine = failedNote.out = failedNote.failed = true;
    const std::vector<Case> cases = {
        {"another's text in a group", theirsInGroup,
            {"reply", "copyText", "translate", "forward", "report", "delete", "divider", "select"}},
        {"with the pin right", withPin,
            {"reply", "pin", "copyText", "translate", "forward", "report", "delete", "divider", "select"}},
        {"own message", ownEdited, {"reply", "edit", "copyText", "forward", "delete", "divider", "select"}},
        {"photo without text", photo,
            {"reply", "saveAs", "copyImage", "forward", "report", "delete", "divider", "select"}},
        {"text selected", selected,
            {"reply", "replyQuote", "copyText", "copySelected", "translate", "forward", "report", "delete", "divider",
                "select"}},
        {"saved messages, sending", saved,
            {"reply", "edit", "copyText", "addTag", "forward", "delete", "divider", "select"}},
        {"system message", system, {"reply", "copyText", "forward", "delete", "divider", "select"}},
        {"a file", document, {"reply", "saveAs", "copyFileName", "forward", "report", "delete", "divider", "select"}},
        // Never sent: only what mends or drops it.
        {"a refused text", refusedText, {"retry", "edit", "copyText", "delete"}},
        {"an album whose upload failed", failedAlbum, {"retry", "copyText", "delete"}},
        {"a failed note with no retry of its own", failedNote, {"delete"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageMenuRows(c.facts), c.rows) << c.name;
    // The flag says that a translation is already shown, so the same key gets the label for hiding
    // it.
    EXPECT_EQ(messageMenuLabel(QStringLiteral("translate"), true), QStringLiteral("Скрыть перевод"));
}

TEST(MenuRules, TheChatMenuHasItsThreeLayouts)
{
    // Reduces the rows to their keys and marks dangerous ones with "!", so one list comparison
    // checks order and danger together.
    const auto keys = [](const ChatMenuFacts &f) {
        QStringList out;
        for (const ChatMenuRow &r : chatMenuRows(f))
            out << r.key + (r.danger ? QStringLiteral("!") : QString());
        return out;
    };
    // An archived chat gets the short layout, with no call, folders, mute or unread rows. Even a
    // group ends in "deleteChat" here, where an unarchived one ends in "leave".
    ChatMenuFacts archivedGroup;
    archivedGroup.archived = archivedGroup.group = true;
    archivedGroup.kind = QStringLiteral("group");
    EXPECT_EQ(
        keys(archivedGroup), (QStringList{"open", "unarchive", "divider", "pin", "clear", "report", "deleteChat!"}));
    // The saved chat has nobody to call, report or block, and it cannot be muted or deleted from
    // here.
    ChatMenuFacts saved;
    saved.saved = true;
    EXPECT_EQ(keys(saved), (QStringList{"open", "divider", "folders", "pin", "markUnread", "archive", "clear"}));
    ChatMenuFacts direct;
    direct.hasPeer = true;
    EXPECT_EQ(keys(direct),
        (QStringList{"open", "call", "divider", "folders", "pin", "mute", "markUnread", "archive", "clear", "report",
            "block!", "deleteChat!"}));
    // The same facts are changed in place: a blocked peer turns "block!" into a harmless
    // "unblock", disabled calls drop "call", and the dismissed pin adds "showPinned" right after
    // "open".
    direct.peerBlocked = true;
    direct.callsDisabled = true;
    direct.openWithDismissedPin = true;
    EXPECT_EQ(keys(direct),
        (QStringList{"open", "showPinned", "divider", "folders", "pin", "mute", "markUnread", "archive", "clear",
            "report", "unblock", "deleteChat!"}));
    // A group's administration is reached from its info, not from the menu.
    ChatMenuFacts group;
    group.group = true;
    group.kind = QStringLiteral("group");
    EXPECT_EQ(keys(group),
        (QStringList{"open", "call", "divider", "folders", "pin", "mute", "markUnread", "archive", "clear", "report",
            "leave!"}));
    ChatMenuFacts readChannel;
    readChannel.kind = QStringLiteral("channel");
    // A peer is set on purpose: the channel kind must still keep the call and block rows away.
    readChannel.hasPeer = true;
    const QList<ChatMenuRow> channelRows = chatMenuRows(readChannel);
    EXPECT_EQ(channelRows.last(), (ChatMenuRow{"leave", "Отписаться", true}));
    EXPECT_FALSE(keys(readChannel).contains(QStringLiteral("call")));
    // The mark belongs to the key in this list; searching for plain "block" would find nothing
    // even if the row were there.
    EXPECT_FALSE(keys(readChannel).contains(QStringLiteral("block!")));
    ChatMenuFacts ownGroup;
    // For an owner the last row deletes the group, while other members get "leave".
    ownGroup.group = ownGroup.owner = true;
    ownGroup.kind = QStringLiteral("group");
    EXPECT_EQ(chatMenuRows(ownGroup).last(), (ChatMenuRow{"deleteOwned", "Удалить группу", true}));
    ChatMenuFacts guild;
    guild.group = guild.guildChannel = true;
    guild.kind = QStringLiteral("guild_text");
    EXPECT_EQ(chatMenuRows(guild).last(), (ChatMenuRow{"leave", "Выйти из сервера", true}));
    // Copied after the changes above, so the peer is still blocked. The three facts set here
    // change labels while the keys stay the same.
    ChatMenuFacts folder = direct;
    folder.inFolder = true;
    folder.pinned = folder.muted = true;
    const QList<ChatMenuRow> rows = chatMenuRows(folder);
    EXPECT_TRUE(rows.contains(ChatMenuRow{"folders", "Изменить папки"}));
    EXPECT_TRUE(rows.contains(ChatMenuRow{"pin", "Открепить"}));
    EXPECT_TRUE(rows.contains(ChatMenuRow{"mute", "Включить уведомления"}));
}

TEST(MenuRules, SavingNamesFilesSafelyAndCountsWhatWasSaved)
{
    // The name is the last path segment without the query. With no extension, nothing before the
    // dot, or a trailing slash, the fallback plus ".webm" is used; "y.z" in the last case is a
    // folder and not a name.
    const std::vector<std::tuple<const char *, const char *, const char *>> names = {
        {"https://h/media/a/voice.ogg?sig=1", "voice_message", "voice.ogg"},
        {"/media/abc", "voice_message", "voice_message.webm"},
        {"/media/.hidden", "video_note", "video_note.webm"},
        {"/x/y.z/", "video_note", "video_note.webm"},
    };
    for (const auto &[url, fallback, name] : names)
        EXPECT_EQ(mediaName(QString::fromUtf8(url), QString::fromUtf8(fallback)), QString::fromUtf8(name)) << url;

    // The arguments are files saved and files failed. One success is enough for the good message,
    // and the number appears when more than one was saved.
    EXPECT_EQ(saveToast(1, 1), QStringLiteral("Сохранено")) << "saved, cancelled and a 404";
    EXPECT_EQ(saveToast(3, 0), QStringLiteral("Сохранено файлов: 3"));
    EXPECT_EQ(saveToast(0, 1), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(saveToast(0, 0), QString()) << "a cancelled dialog says nothing";

    // Separators become underscores and leading dots are dropped: "../../etc/passwd" turns into
    // ".._.._etc_passwd" and then "_.._etc_passwd".
    EXPECT_EQ(safeFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("_.._etc_passwd"));
    EXPECT_EQ(safeFileName(QStringLiteral("..profile")), QStringLiteral("profile"));
    EXPECT_EQ(safeFileName(QStringLiteral("a\\b\nc.txt")), QStringLiteral("a_b_c.txt"));
    // Nothing is left once spaces and dots are stripped, so a fixed name stands in.
    EXPECT_EQ(safeFileName(QStringLiteral(" ... ")), QStringLiteral("file"));
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".jpg");
    // The name is cut from 304 characters to 120 but keeps its extension, which leaves 116 of the
    // x's.
    EXPECT_EQ(safeFileName(longName).size(), 120);
    EXPECT_TRUE(safeFileName(longName).endsWith(QStringLiteral(".jpg")));

    model::Message voice;
    voice.voice = model::VoiceData{};
    voice.voice->url = QStringLiteral("/media/v1");
    model::MediaFile held;
    held.name = QStringLiteral("a.png");
    held.bytes = QByteArray("x");
    model::MediaFile bare;
    // One attachment has a name and bytes, the other nothing to save, so it is left out. The voice
    // recording follows the attachments, and its address has no extension, so it gets the fallback
    // name.
    voice.media = {held, bare};
    const QList<model::MediaFile> files = saveableFiles(voice);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1].name, QStringLiteral("voice_message.webm"));
}

TEST(MenuRules, TheStripMarksTheUsersReactionWhateverItsVariationSelector)
{
    ASSERT_EQ(allReactions().size(), 54);
    EXPECT_EQ(quickReactions(), (QStringList{QStringLiteral("❤\uFE0F"), "👍", "👎", "🔥", "🥰", "👏"}));
    model::Message m;
    // The heart is stored without the U+FE0F selector that the strip's heart carries, yet both
    // must count as the same reaction. The thumb has a count of 1 but is not the user's own, so it
    // is not marked.
    m.reacts = {model::Reaction{QStringLiteral("❤"), 2, true, {}}, model::Reaction{QStringLiteral("👍"), 1, false, {}}};
    EXPECT_TRUE(state::MessageActions::reactedWith(m, quickReactions()[0]));
    EXPECT_FALSE(state::MessageActions::reactedWith(m, QStringLiteral("👍")));
}

TEST(MenuRules, TheForwardPickerListsTheSavedEntryFirstAndEveryChat)
{
    model::Chat a;
    a.id = QStringLiteral("a");
    a.name = QStringLiteral("Anna");
    // Archived chats are offered as well, so this one must appear in the lists below.
    a.archived = true;
    model::Chat saved;
    saved.id = QStringLiteral("s");
    saved.name = QStringLiteral("Saved");
    model::Chat group;
    group.id = QStringLiteral("g");
    group.name = QStringLiteral("Избранные люди");
    group.group = true;
    const std::vector<model::Chat> chats{a, saved, group};
    const auto isSaved = [](const QString &id) { return id == QLatin1String("s"); };
    // Runs the picker with a saved-chat id and a search text and returns the ids in row order.
    const auto ids = [&](const QString &savedId, const QString &q) {
        QStringList out;
        for (const model::Chat &c : forwardPickerRows(chats, savedId, isSaved, q))
            out << c.id;
        return out;
    };
    // The saved chat is second in the input and moves to the front; the others keep their order.
    EXPECT_EQ(ids(QStringLiteral("s"), {}), (QStringList{"s", "a", "g"}));
    // The saved entry is found by its displayed title "Избранное", although the chat itself is
    // named "Saved". The search ignores case and outer spaces, as the next check shows.
    EXPECT_EQ(ids(QStringLiteral("s"), QStringLiteral("изб")), (QStringList{"s", "g"}));
    EXPECT_EQ(ids(QStringLiteral("s"), QStringLiteral("  ИЗБ ")), (QStringList{"s", "g"}));
    // Without an id the chat that isSaved recognises is dropped altogether, not listed as an
    // ordinary chat.
    EXPECT_EQ(ids(QString(), {}), (QStringList{"a", "g"})) << "no saved entry before the id is known";
    EXPECT_EQ(ids(QStringLiteral("s"), QStringLiteral("zz")), QStringList{});
    // No listed saved chat yet: a placeholder stands in.
    const auto placeholder = forwardPickerRows({a}, QStringLiteral("s9"), isSaved, {});
    // The id "s9" matches no chat, so the placeholder is added in front of Anna, which makes two
    // rows.
    ASSERT_EQ(placeholder.size(), 2u);
    EXPECT_EQ(placeholder[0].name, QStringLiteral("Избранное"));
    EXPECT_EQ(forwardPickerSubtitle(group), QStringLiteral("группа"));
}
