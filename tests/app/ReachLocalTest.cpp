// Paths of the main window that only tests reached before, driven through the real window against the local
// service: a poll voted with "Голосовать", retracted, grown by an option and closed, and a quiz's marks; an
// equaliser shared to a chat that refuses it and to one that takes it, shown there as a card that applies it;
// the player capsule sliding in with its cover and its volume slider; text fields that take a click anywhere
// in their plate; a chat's link clicked in another program reaching the running window; the file picker
// opening in the home folder, then in the folder last picked from.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "app/AppStartup.h"
#include "app/InstanceHandover.h"
#include "app/SessionGate.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/media/PlaybackState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "storage/DataFolderLock.h"
#include "util/EqShare.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

const QString kChannel = QStringLiteral("c5"); // Anna's channel: Boris may read it, not post in it

bool bringForward(LocalApp &app)
{
    app.window()->requestActivate();
    return QTest::qWaitForWindowActive(app.window(), 5000);
}

state::MessagePtr newest(LocalApp &app, const QString &chatId)
{
    const auto *list = app.appState().history()->list(chatId);
    return list && !list->empty() ? list->back() : nullptr;
}

// The message of that id as the service keeps it, read by another session.
std::optional<model::Message> stored(localtest::Session &session, const QString &chatId, const QString &id)
{
    for (const auto &m : session.history(chatId, 0, 50).messages) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

// The shown poll bubble asking `question`.
QQuickItem *pollBubble(LocalApp &app, const QString &question)
{
    QQuickItem *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            found = app.findWhere([&](QQuickItem *item) {
                return item->objectName() == QLatin1String("pollBubble") && item->isVisible()
                    && findText(item, question);
            });
            return found != nullptr;
        },
        10000);
    return found;
}

model::PollData pollOf(const QString &question, const QStringList &options)
{
    model::PollData poll;
    poll.question = question;
    for (int i = 0; i < options.size(); ++i) {
        model::PollOption option;
        option.id = QStringLiteral("o%1").arg(i + 1);
        option.text = options[i];
        poll.options << option;
    }
    return poll;
}

// Posted by the account's other session, so it is the account's own message in its window.
QString postPoll(localtest::Session &session, const QString &chatId, const model::PollData &poll)
{
    services::SendParts parts;
    parts.poll = poll;
    const auto sent = QCoro::waitFor(session.client->chats().sendText(chatId, QString(), parts));
    return sent.ok() && sent.value && sent.value->id ? *sent.value->id : QString();
}

// Two seconds of a tone as MP3 with its title and artist, and a cover picture, made by ffmpeg.
QString writeSongWithCover(const QTemporaryDir &folder)
{
    const QString cover = folder.filePath(QStringLiteral("cover.png"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    EXPECT_TRUE(picture.save(cover));
    const QString path = folder.filePath(QStringLiteral("lakeside.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=90"), QStringLiteral("-i"), cover,
            QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
            QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
            QStringLiteral("attached_pic"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
            QStringLiteral("-metadata"), QStringLiteral("title=Lakeside"), QStringLiteral("-metadata"),
            QStringLiteral("artist=Zelmor Band"), QStringLiteral("-y"), path});
    EXPECT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// The song sent to the chat from the window's preview, then played from the peer's profile, music tab.
bool playSong(LocalApp &app, const QString &chatId, const QString &song)
{
    app.appState().media()->uploads()->addLocalFiles({song});
    QQuickItem *send = app.find(QStringLiteral("previewSend"));
    if (!send)
        return false;
    app.click(send);
    if (!QTest::qWaitFor(
            [&] {
                const auto m = newest(app, chatId);
                return m && m->media.size() == 1 && m->id && !m->id->isEmpty();
            },
            30000))
        return false;
    if (!app.clickNamed(QStringLiteral("headerAvatar")) || !app.clickNamed(QStringLiteral("tab_music")))
        return false;
    QQuickItem *row = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            row = app.findWhere([](QQuickItem *item) {
                return item->isVisible() && item->property("tab").toString() == QLatin1String("music")
                    && item->property("itemKey").isValid();
            });
            return row != nullptr;
        },
        10000);
    if (!row)
        return false;
    app.click(row);
    if (!QTest::qWaitFor([&] { return app.appState().playback()->service()->playing(); }, 15000))
        return false;
    // A click beside the card closes the profile; the song plays on.
    QTest::mouseClick(app.window(), Qt::LeftButton, {}, QPoint(100, app.window()->height() / 2));
    return QTest::qWaitFor([&] { return !app.find(QStringLiteral("profileModal"), 0); }, 5000);
}

} // namespace

TEST(ReachLocal, PollVotedWithTheButtonRetractedGrownAndClosedAndAQuizMarksItsAnswers)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto annaElsewhere = service.client(kAnna);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(annaElsewhere && boris);
    model::PollData trip = pollOf(QStringLiteral("Куда едем"), {"Горы", "Море", "Город"});
    trip.multiple = trip.allowAdd = trip.allowRevote = trip.showWhoVoted = true;
    const QString tripId = postPoll(*annaElsewhere, kAnnaBorisChat, trip);
    model::PollData quiz = pollOf(QStringLiteral("Столица Австралии"), {"Сидней", "Канберра"});
    quiz.quiz = true;
    quiz.correctId = QStringLiteral("o2");
    const QString quizId = postPoll(*annaElsewhere, kAnnaBorisChat, quiz);
    ASSERT_FALSE(tripId.isEmpty());
    ASSERT_FALSE(quizId.isEmpty());

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(bringForward(anna));
    QQuickItem *bubble = pollBubble(anna, QStringLiteral("Куда едем"));
    ASSERT_TRUE(bubble);
    const auto part = [&](const char *name) { return findVisibleItem(bubble, QString::fromLatin1(name)); };
    const auto servicePoll = [&] {
        const auto m = stored(*boris, kAnnaBorisChat, tripId);
        return m && m->poll ? *m->poll : model::PollData{};
    };

    // Multiple choice: taps choose, nothing is sent until "Голосовать", dimmed while nothing is chosen.
    ASSERT_TRUE(part("pollVote"));
    EXPECT_LT(part("pollVote")->opacity(), 1.0);
    anna.click(part("pollOption0"));
    anna.click(part("pollOption2"));
    EXPECT_TRUE(part("pollMarker0")->property("selected").toBool());
    EXPECT_FALSE(part("pollMarker1")->property("selected").toBool());
    EXPECT_TRUE(part("pollMarker2")->property("selected").toBool());
    EXPECT_EQ(servicePoll().totalVoters, 0);
    anna.click(part("pollVote"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return servicePoll().totalVoters == 1; }, 10000));
    const model::PollData voted = servicePoll();
    EXPECT_EQ(voted.options[0].votes, 1);
    EXPECT_EQ(voted.options[1].votes, 0);
    EXPECT_EQ(voted.options[2].votes, 1);
    // The results: own picks marked, the public poll's voters named, no vote button any more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("pollMark0") && part("pollMark2"); }, 5000));
    EXPECT_FALSE(part("pollMark1"));
    EXPECT_FALSE(part("pollVote"));
    ASSERT_TRUE(part("pollVoters0"));
    EXPECT_TRUE(part("pollVoters0")->property("text").toString().contains(QStringLiteral("Анна")));
    EXPECT_EQ(part("pollVotes")->property("text").toString(), QStringLiteral("Проголосовало: 1"));

    // "Отозвать голос" takes the vote back: the options are open to a vote again.
    ASSERT_TRUE(part("pollRetract"));
    anna.click(part("pollRetract"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return servicePoll().totalVoters == 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("pollMarker0") != nullptr; }, 5000));
    EXPECT_EQ(part("pollVotes")->property("text").toString(), QStringLiteral("Голосов нет"));

    // "+ Добавить вариант" opens the row; a blank option is not sent, a typed one is.
    anna.click(part("pollAddOption"));
    ASSERT_TRUE(part("pollAddRow"));
    EXPECT_FALSE(part("pollAddOption"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("pollNewOption")->hasActiveFocus(); }, 3000));
    anna.type(QStringLiteral("   "));
    anna.click(part("pollAddConfirm"));
    EXPECT_TRUE(part("pollAddRow"));
    anna.type(QStringLiteral("Дача"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return servicePoll().options.size() == 4; }, 10000));
    EXPECT_EQ(servicePoll().options[3].text, QStringLiteral("Дача"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(bubble, QStringLiteral("Дача")) != nullptr; }, 5000));
    EXPECT_FALSE(part("pollAddRow"));

    // "Завершить опрос": closed for everyone, no links left, only the count.
    anna.click(part("pollClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return servicePoll().closed; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return part("pollType")->property("text").toString().endsWith(QStringLiteral("Завершён")); }, 5000));
    EXPECT_FALSE(part("pollClose"));
    EXPECT_FALSE(part("pollAddOption"));
    EXPECT_FALSE(part("pollRetract"));

    // A quiz takes one tap as the vote; the right answer shows green, the wrong pick red.
    QQuickItem *quizBubble = pollBubble(anna, QStringLiteral("Столица Австралии"));
    ASSERT_TRUE(quizBubble);
    EXPECT_FALSE(findVisibleItem(quizBubble, QStringLiteral("pollVote")));
    anna.click(findVisibleItem(quizBubble, QStringLiteral("pollOption0")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = stored(*boris, kAnnaBorisChat, quizId);
            return m && m->poll && m->poll->totalVoters == 1;
        },
        10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return findVisibleItem(quizBubble, QStringLiteral("pollMark1")) != nullptr; }, 5000));
    EXPECT_EQ(findVisibleItem(quizBubble, QStringLiteral("pollMark0"))->property("kind").toInt(), 3); // wrong
    EXPECT_EQ(findVisibleItem(quizBubble, QStringLiteral("pollMark1"))->property("kind").toInt(), 2); // right
    EXPECT_FALSE(findVisibleItem(quizBubble, QStringLiteral("pollRetract")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ReachLocal, EqualiserShareIsMarkedWhenRefusedAndArrivesAsACardThatApplies)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QTemporaryDir files;
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    ASSERT_TRUE(bringForward(boris));
    ASSERT_TRUE(playSong(boris, kAnnaBorisChat, writeSongWithCover(files)));
    services::PlaybackService *player = boris.appState().playback()->service();

    // The capsule's equaliser: a preset, then "Отправить в чат" in Anna's channel, where Boris may not post.
    ASSERT_TRUE(boris.openChat(kChannel));
    // Escape closes the panel the glyph opened, and hands the keys back to where they were.
    QQuickItem *focusBefore = boris.window()->activeFocusItem();
    ASSERT_TRUE(focusBefore);
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqGlyph")));
    ASSERT_TRUE(boris.find(QStringLiteral("eqToggle"), 3000));
    QTest::keyClick(boris.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boris.find(QStringLiteral("eqToggle"), 0); }, 3000))
        << "Escape left the equaliser open";
    EXPECT_EQ(boris.window()->activeFocusItem(), focusBefore);
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqGlyph")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqPresetБас")));
    ASSERT_TRUE(player->eqEnabled());
    const QString link = player->eqShareText();
    QStringList toasts;
    QObject::connect(&boris.appState(), &state::AppState::toastChanged, [&] {
        if (!boris.appState().toast().isEmpty())
            toasts << boris.appState().toast();
    });
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqSend")));
    // Refused: the echo stays, marked as not sent, and nothing says it was sent.
    ASSERT_TRUE(boris.find(QStringLiteral("sendFailedMark"), 10000));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Невозможно отправить сообщение"))) << toasts.join(u'|').toStdString();
    EXPECT_FALSE(toasts.contains(QStringLiteral("Настройки эквалайзера отправлены")));
    EXPECT_EQ(newest(boris, kChannel)->text.value_or(QString()), link);
    EXPECT_FALSE(newest(boris, kChannel)->id);

    // In the chat with Anna the share goes through: the toast comes once the service gave it its id.
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    toasts.clear();
    bool idBeforeToast = false;
    QObject::connect(&boris.appState(), &state::AppState::toastChanged, [&] {
        const auto m = newest(boris, kAnnaBorisChat);
        if (boris.appState().toast() == QStringLiteral("Настройки эквалайзера отправлены"))
            idBeforeToast = m && m->id && !m->id->isEmpty();
    });
    if (!boris.find(QStringLiteral("eqSend"), 0)) {
        ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqGlyph")));
    }
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("eqSend")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return toasts.contains(QStringLiteral("Настройки эквалайзера отправлены")); }, 10000));
    EXPECT_TRUE(idBeforeToast);

    // Anna's window shows the card, not the link; "Применить" turns her equaliser on with the gains.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(anna, kAnnaBorisChat);
            return m && m->text.value_or(QString()) == link;
        },
        10000));
    ASSERT_TRUE(bringForward(anna));
    ASSERT_TRUE(anna.find(QStringLiteral("eqShareCard"), 5000));
    EXPECT_FALSE(findText(anna.window()->contentItem(), QStringLiteral("talvik://eq")));
    services::PlaybackService *annaPlayer = anna.appState().playback()->service();
    ASSERT_FALSE(annaPlayer->eqEnabled());
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("eqApply")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaPlayer->eqEnabled(); }, 5000));
    EXPECT_EQ(annaPlayer->eqShareText(), link);
    EXPECT_EQ(anna.appState().toast(), QStringLiteral("Эквалайзер применён"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

TEST(ReachLocal, PlayerCapsuleSlidesInWithItsCoverAndItsVolumeSlider)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QTemporaryDir files;
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(bringForward(anna));
    QQuickItem *body = anna.findWhere([](QQuickItem *item) { return item->objectName() == "capsuleBody"; });
    ASSERT_TRUE(body);
    EXPECT_FALSE(anna.findWhere([](QQuickItem *item) { return item->objectName() == "capsulePlay"; }))
        << "its glyphs are made when a clip plays";
    QList<qreal> offsets;
    QObject::connect(body, &QQuickItem::yChanged, [&] { offsets << body->y(); });
    ASSERT_TRUE(playSong(anna, kAnnaBorisChat, writeSongWithCover(files)));

    // It slides down into place and fades in.
    QQuickItem *capsule = anna.find(QStringLiteral("playerCapsule"));
    ASSERT_TRUE(capsule);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->opacity() == 1.0 && body->y() == 0; }, 5000));
    ASSERT_GE(offsets.size(), 2);
    EXPECT_LT(offsets.front(), -5);
    // Under the chat's header, 14 px in from the conversation panel's sides: the header's buttons stay free.
    QQuickItem *panel = anna.find(QStringLiteral("chatPanel"));
    QQuickItem *header = anna.find(QStringLiteral("chatHeader"));
    ASSERT_TRUE(panel && header);
    const QRectF box = capsule->mapRectToScene(QRectF(0, 0, capsule->width(), capsule->height()));
    const QRectF panelBox = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    EXPECT_DOUBLE_EQ(box.left(), panelBox.left() + 14);
    EXPECT_DOUBLE_EQ(box.right(), panelBox.right() - 14);
    EXPECT_DOUBLE_EQ(box.top(), header->mapRectToScene(QRectF(0, 0, header->width(), header->height())).bottom() + 6);

    // The cover of the song's tags fills its tile.
    QQuickItem *cover = anna.find(QStringLiteral("capsuleCover"));
    ASSERT_TRUE(cover);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cover->property("status").toInt() == 1; }, 10000)); // Ready
    const QImage shot = anna.window()->grabWindow();
    const QColor middle = shot.pixelColor(anna.centreOf(cover));
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 90);

    // The slider opens while the pointer is over the mute glyph; a press on it sets the volume.
    QQuickItem *slot = anna.find(QStringLiteral("capsuleVolumeSlot"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->width(), 0);
    QTest::mouseMove(anna.window(), anna.centreOf(anna.find(QStringLiteral("capsuleMute"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot->width() == 62; }, 3000));
    QQuickItem *slider = anna.find(QStringLiteral("capsuleVolume"));
    ASSERT_TRUE(slider);
    const QPoint quarter = slider->mapToScene(QPointF(slider->width() * 0.25, slider->height() / 2)).toPoint();
    QTest::mouseMove(anna.window(), quarter);
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, quarter);
    services::PlaybackService *player = anna.appState().playback()->service();
    EXPECT_NEAR(player->volume(), 0.25, 0.03);
    // Off the control, the slot folds away again.
    QTest::mouseMove(anna.window(), anna.centreOf(anna.find(QStringLiteral("capsuleMain"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return slot->width() == 0; }, 3000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ReachLocal, TextFieldsTakeAClickAnywhereInTheirPlate)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(bringForward(anna));

    // The composer: the focus is elsewhere, then a press 10 px under the field's middle line.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("searchInput")));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    ASSERT_FALSE(field->hasActiveFocus());
    const QPoint below = anna.centreOf(field) + QPoint(0, 10);
    ASSERT_LT(field->mapFromScene(below).y(), field->height() + 30); // still on the plate, off the text
    ASSERT_GT(field->mapFromScene(below).y(), field->height());
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, below);
    ASSERT_TRUE(field->hasActiveFocus());
    anna.type(QStringLiteral("Добрый вечер"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto list = boris->history(kAnnaBorisChat, 0, 5).messages;
            return !list.empty() && list.back().text == QStringLiteral("Добрый вечер");
        },
        10000));

    // The report sheet's comment, opened from the menu of Boris's message: a press on the plate's last line.
    const auto hello = boris->send(kAnnaBorisChat, QStringLiteral("Купите слона"));
    ASSERT_TRUE(hello && hello->id);
    QQuickItem *row = anna.find(QStringLiteral("messageRow_") + *hello->id, 10000);
    ASSERT_TRUE(row);
    QQuickItem *bubble = findItem(row, QStringLiteral("bubble"));
    ASSERT_TRUE(bubble);
    // The row may still be sliding into place, and the list still following it down, when it is first found:
    // the menu is asked for once the bubble stands still inside the list, until it shows.
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    const auto settled = [&] {
        const QPointF before = bubble->mapToScene(QPointF(0, 0));
        QTest::qWait(100);
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return bubble->mapToScene(QPointF(0, 0)) == before
            && shown.contains(bubble->mapRectToScene(bubble->boundingRect()).center());
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
    QQuickItem *report = nullptr;
    for (int attempt = 0; attempt < 3 && !report; ++attempt) {
        QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(bubble));
        report = anna.find(QStringLiteral("ctx_report"), 3000);
    }
    ASSERT_TRUE(report);
    QTest::qWait(260); // the menu grows out of the pointer
    anna.click(report);
    ASSERT_TRUE(anna.find(QStringLiteral("reportSend")));
    QTest::qWait(400); // the sheet grows in; taps land once it rests
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("reportCategory_spam")));
    QQuickItem *comment = anna.find(QStringLiteral("reportComment"));
    ASSERT_TRUE(comment);
    ASSERT_GE(comment->height(), 50);
    QTest::mouseClick(anna.window(), Qt::LeftButton, {},
        comment->mapToScene(QPointF(comment->width() / 2, comment->height() - 6)).toPoint());
    ASSERT_TRUE(comment->hasActiveFocus());
    anna.type(QStringLiteral("Пишет всем"));
    EXPECT_EQ(comment->property("text").toString(), QStringLiteral("Пишет всем"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("reportSend")));
    ASSERT_TRUE(service.waitForLines(QStringLiteral("AuthService/FileReport user=u1 status=0"), 1, 10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The picker's list: the shown row of that file or folder name.
QQuickItem *pickerRow(LocalApp &app, const QString &name)
{
    QQuickItem *row = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            row = app.findWhere([&](QQuickItem *item) {
                return item->isVisible() && item->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                    && item->property("fileName").toString() == name;
            });
            return row != nullptr;
        },
        5000);
    return row;
}

} // namespace

TEST(ReachLocal, FilePickerOpensAtHomeThenWhereTheLastFileWasPicked)
{
    // A home of the test's own, away from the working folder the app runs in.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Документы"));
    QFile file(home.filePath(QStringLiteral("Документы/план.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n%%EOF\n");
    file.close();
    ASSERT_NE(QDir::currentPath(), home.path());
    qputenv("HOME", home.path().toLocal8Bit());

    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(bringForward(anna));

    // The clip opens the picker at home: its folder is listed there.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("attachButton")));
    QQuickItem *folder = pickerRow(anna, QStringLiteral("Документы"));
    ASSERT_TRUE(folder);
    QTest::mouseDClick(anna.window(), Qt::LeftButton, {}, anna.centreOf(folder));
    QQuickItem *pdf = pickerRow(anna, QStringLiteral("план.pdf"));
    ASSERT_TRUE(pdf);
    QTest::mouseDClick(anna.window(), Qt::LeftButton, {}, anna.centreOf(pdf));
    ASSERT_TRUE(anna.find(QStringLiteral("previewSend"), 5000));
    ASSERT_EQ(anna.appState().media()->uploads()->previewCount(), 1);

    // Closed unsent; the next picker opens where the file came from.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("previewClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("previewSend"), 0); }, 5000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("attachButton")));
    EXPECT_TRUE(pickerRow(anna, QStringLiteral("план.pdf")));
    EXPECT_FALSE(pickerRow(anna, QStringLiteral("Документы")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

#ifdef TALVIK_RUNNER_BIN
// The desktop entry makes the app the handler of its scheme; the browser starts the program with the link,
// which finds the folder taken by the running window and hands the link over: the window opens it.
TEST(ReachLocal, ALinkClickedElsewhereReachesTheRunningWindow)
{
    QFile entry(QStringLiteral(TALVIK_SOURCE_DIR "/src/runner/linux/zelmor-chat.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString desktop = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=x-scheme-handler/talvik;")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=talvik %u")));

    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));

    // The running window's side, as the runner sets it up: the data folder taken, the hand-over listening.
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    storage::DataFolderLock lock(data + QStringLiteral("/Zelmor/Zelmor Chat"));
    ASSERT_EQ(lock.tryLock(), storage::DataFolderLock::Result::Acquired);
    app::InstanceHandover handover(lock.handoverName());
    QStringList handed;
    ASSERT_TRUE(handover.listen([&](const QString &link) {
        handed << link;
        anna.startup().openLink(link);
    }));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TALVIK_RUNNER_BIN), {QStringLiteral("talvik://join/zelmor_news")});
    // This event loop serves the hand-over meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    const QString said = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("brought to the front"))) << said.toStdString();
    EXPECT_EQ(handed, QStringList{QStringLiteral("talvik://join/zelmor_news")});

    // The channel's join preview, read from the service, in the window.
    QQuickItem *card = anna.find(QStringLiteral("joinCard"), 10000);
    ASSERT_TRUE(card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(card, QStringLiteral("Новости Zelmor")) != nullptr; }, 10000));

    // A profile's link, as a QR card of a profile without a handle writes it, opens that person's profile.
    second.start(QStringLiteral(TALVIK_RUNNER_BIN), {QStringLiteral("talvik://user/u3")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << QString::fromLocal8Bit(second.readAll()).toStdString();
    EXPECT_EQ(handed.size(), 2);
    QQuickItem *profile = anna.find(QStringLiteral("profilePanel"), 10000);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(profile, QStringLiteral("Вера Лебедева")) != nullptr; }, 10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
#endif

// A person's link with an id the service knows no one by: the window says the user was not found and opens no
// profile, so there is no empty card whose "Написать", "Позвонить" or "Заблокировать" would act on nobody.
TEST(ReachLocal, AProfileLinkToNoOneSaysTheUserWasNotFound)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QString token;
    {
        auto anna = localtest::signIn(service, kAnna.email, kAnna.password);
        ASSERT_TRUE(anna);
        token = anna->token;
    }
    LocalApp anna(service, LocalApp::StartLink{{}, QStringLiteral("talvik://user/u404nobody"), token});
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.find(QStringLiteral("sidebar"), 20000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return findText(anna.window()->contentItem(), QStringLiteral("Пользователь не найден")) != nullptr; },
        10000));
    EXPECT_FALSE(anna.find(QStringLiteral("profilePanel"), 1000));
    EXPECT_NE(anna.appState().nav()->modal(), QStringLiteral("profile"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// Started with a link while a session is stored: the window signs in with it first, then opens what the
// link names, a chat's join preview or a person's profile; started signed out, once the user signs in.
TEST(ReachLocal, ALinkAtAStartOpensOnceTheWindowIsSignedIn)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QString token;
    {
        auto anna = localtest::signIn(service, kAnna.email, kAnna.password);
        ASSERT_TRUE(anna);
        token = anna->token;
    }
    struct Case
    {
        QString link, item, shows;
    };
    const std::vector<Case> cases{
        {QStringLiteral("talvik://join/zelmor_news"), QStringLiteral("joinCard"), QStringLiteral("Новости Zelmor")},
        {QStringLiteral("talvik://user/u2"), QStringLiteral("profilePanel"), QStringLiteral("Борис Ковалёв")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        LocalApp anna(service, LocalApp::StartLink{{}, c.link, token});
        ASSERT_TRUE(anna.window());
        QQuickItem *card = anna.find(c.item, 20000);
        ASSERT_TRUE(card);
        EXPECT_TRUE(QTest::qWaitFor([&] { return findText(card, c.shows) != nullptr; }, 10000));
        EXPECT_EQ(anna.gate().screen(), app::SessionGate::Screen::Shell);
        EXPECT_TRUE(anna.find(QStringLiteral("sidebar")));
        EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    }

    // Signed out, a profile's link waits for the sign-in.
    LocalApp anna(service, LocalApp::StartLink{{}, QStringLiteral("talvik://user/u3")});
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.gate().status() == app::SessionGate::Status::SignedOut; }, 15000));
    EXPECT_FALSE(anna.find(QStringLiteral("profilePanel"), 500));
    ASSERT_TRUE(anna.signInDirect(kAnna));
    QQuickItem *profile = anna.find(QStringLiteral("profilePanel"), 10000);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(profile, QStringLiteral("Вера Лебедева")) != nullptr; }, 10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
