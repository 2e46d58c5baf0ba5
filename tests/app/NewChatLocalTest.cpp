// A chat with someone never written to: Anna finds Egor by search (or opens Dina's profile from a talvik://user/
// link) and writes first. The message is stored, her bubble goes out with its ticks, her list gains the chat,
// and the other account's open window shows the new chat with the message and its unread badge at once.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace apptest;

namespace {

const Account kEgor{QStringLiteral("egor@zelmor.local"), QStringLiteral("egor-local-6")};
const Account kDina{QStringLiteral("dina@zelmor.local"), QStringLiteral("dina-local-5")};
const QString kAnnaEgorChat = QStringLiteral("dm_staff_queue_u1");
const QString kAnnaDinaChat = QStringLiteral("dm_staff_full_u1");

// The row's part of that name, when it shows.
QQuickItem *rowPart(const LocalApp &app, const QString &chatId, const char *name)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    QQuickItem *part = row ? findItem(row, QString::fromLatin1(name)) : nullptr;
    return part && part->isVisible() ? part : nullptr;
}

QString rowText(const LocalApp &app, const QString &chatId, const char *name)
{
    QQuickItem *part = rowPart(app, chatId, name);
    return part ? part->property("text").toString() : QString();
}

// The window's own message of the chat with this text, once the service has given it its id.
state::MessagePtr storedOwn(const LocalApp &app, const QString &chatId, const QString &text)
{
    if (const auto *list = app.appState().history()->list(chatId)) {
        for (const auto &m : *list)
            if (m->out && m->text == text && m->id && !m->id->isEmpty())
                return m;
    }
    return nullptr;
}

// The peer's window shows the new chat on its own: its row with the preview and one unread message.
void expectPeerSeesNewChat(const LocalApp &peer, const QString &chatId, const QString &text)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowText(peer, chatId, "rowPreview").contains(text); }, 15000))
        << rowText(peer, chatId, "rowPreview").toStdString();
    QQuickItem *badge = rowPart(peer, chatId, "unreadBadge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(findText(badge, QStringLiteral("1")));
}

} // namespace

TEST(NewChatLocal, AFirstTextToSomeoneFoundBySearchReachesHimAndBothListsShowTheChat)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp egor(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(egor.signInDirect(kEgor));
    ASSERT_FALSE(egor.find(QStringLiteral("chatRow_") + kAnnaEgorChat, 0));

    QQuickItem *search = anna.find(QStringLiteral("searchInput"));
    ASSERT_TRUE(search);
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("searchInput")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }, 2000));
    anna.type(QStringLiteral("egor"));
    QQuickItem *result = anna.find(QStringLiteral("result_user:staff_queue"), 10000);
    ASSERT_TRUE(result) << [&] {
        QStringList names;
        anna.findWhere([&](QQuickItem *item) {
            if (item->objectName().startsWith(QLatin1String("result_")))
                names << item->objectName();
            return false;
        });
        return names.join(u' ').toStdString();
    }();
    EXPECT_TRUE(findText(result, QStringLiteral("Егор Дежурный")));
    anna.click(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->active() == kAnnaEgorChat; }, 10000));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
    anna.type(QStringLiteral("hi"));
    QTest::keyClick(anna.window(), Qt::Key_Return);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return storedOwn(anna, kAnnaEgorChat, QStringLiteral("hi")) != nullptr; }, 15000));
    EXPECT_NE(storedOwn(anna, kAnnaEgorChat, QStringLiteral("hi"))->uploadStatus(), QStringLiteral("failed"));
    EXPECT_FALSE(anna.find(QStringLiteral("sendFailedMark"), 0));
    EXPECT_TRUE(shownCaption(anna, QStringLiteral("hi")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowPart(anna, kAnnaEgorChat, "rowChecks") != nullptr; }, 10000));
    EXPECT_TRUE(rowText(anna, kAnnaEgorChat, "rowPreview").contains(QStringLiteral("hi")));

    expectPeerSeesNewChat(egor, kAnnaEgorChat, QStringLiteral("hi"));
    auto reader = service.client(kEgor);
    ASSERT_TRUE(reader);
    const auto stored = reader->history(kAnnaEgorChat, 0, 10).messages;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().text, QStringLiteral("hi"));

    // His answer lands in the same chat on her side: one chat between them, not a second one.
    ASSERT_TRUE(egor.openChat(kAnnaEgorChat));
    ASSERT_TRUE(egor.clickNamed(QStringLiteral("composerField")));
    egor.type(QStringLiteral("привет"));
    QTest::keyClick(egor.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownCaption(anna, QStringLiteral("привет")); }, 15000));
    EXPECT_EQ(reader->history(kAnnaEgorChat, 0, 10).messages.size(), 2u);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(egor.warnings().isEmpty()) << egor.warnings().join(u'\n').toStdString();
}

// A profile opened from a link, "Написать", and a sticker from the panel as the first message.
TEST(NewChatLocal, AFirstStickerToAContactFromAUserLinkReachesHer)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QString token;
    {
        auto session = localtest::signIn(service, kAnna.email, kAnna.password);
        ASSERT_TRUE(session);
        token = session->token;
    }
    LocalApp dina(service);
    ASSERT_TRUE(dina.signInDirect(kDina));
    LocalApp anna(service, LocalApp::StartLink{{}, QStringLiteral("talvik://user/staff_full"), token});
    QQuickItem *profile = anna.find(QStringLiteral("profilePanel"), 20000);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(profile, QStringLiteral("Дина Модератор")) != nullptr; }, 10000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("writeButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->active() == kAnnaDinaChat; }, 10000));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("emojiButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("panelTab_stickers")));
    QQuickItem *grid = anna.find(QStringLiteral("stickerGrid"));
    ASSERT_TRUE(grid);
    const QRectF shown = grid->mapRectToScene(grid->boundingRect());
    QQuickItem *tile = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tile = anna.findWhere([&](QQuickItem *item) {
                return item->isVisible() && item->objectName().startsWith(QLatin1String("sticker_"))
                    && shown.contains(item->mapRectToScene(item->boundingRect()).center());
            });
            return tile != nullptr;
        },
        10000));
    QTest::qWait(400); // the panel slides in; taps land once it rests
    ASSERT_TRUE(anna.clickNamed(tile->objectName()));

    auto reader = service.client(kDina);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->history(kAnnaDinaChat, 0, 10).messages.size() == 1; }, 15000))
        << tile->objectName().toStdString() << "\n"
        << service.lines().filter(QStringLiteral("SendMessage")).join(u'\n').toStdString();
    const model::Message sticker = reader->history(kAnnaDinaChat, 0, 10).messages.front();
    EXPECT_TRUE(sticker.sticker || sticker.customSticker);
    EXPECT_FALSE(anna.find(QStringLiteral("sendFailedMark"), 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowPart(anna, kAnnaDinaChat, "rowChecks") != nullptr; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowPart(dina, kAnnaDinaChat, "unreadBadge") != nullptr; }, 15000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
