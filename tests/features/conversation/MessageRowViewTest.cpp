// Message rows on screen over the open chat's real history model: every kind loads without warnings, and
// clicks on links, mentions, hashtags and the bubble do what they should.
#include "features/conversation/MessageRowView.h"
#include "features/common/AppEnv.h"
#include "features/conversation/EntranceMemory.h"
#include "features/conversation/LinkConfirm.h"
#include "features/conversation/LinkPreviews.h"
#include "features/conversation/MessageTextItem.h"
#include "state/AppStateFixture.h"
#include "state/live/LiveEventHandlers.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Puts the message rows into a real window and checks them by object name, geometry, synthetic
// clicks and the resulting app state. The fixture's show() seeds the fake backend, opens chat g1
// and builds a ListView whose model is the app's own history model, so a test reaches the rows
// through the same path as data from the service. Tests therefore fill messages, photos and link
// previews first, call show(), and only then look up items or click. Geometry is read after a
// rendered frame. TearDown() then fails any test whose rows logged a QML warning.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

using K = conversation::TextRun::Kind;

namespace {

// Builds a text message from one of two fixed senders: u1 when out is set, u3 otherwise. The time
// is derived from seq, a minute per step, so seq 1 gives 1765700060 and seq 2 gives 1765700120.
// Neighbours with the same out value thus share both sender and day, which the run tests rely on.
// Callers that want a message without text must call text.reset(), since an empty string still
// counts as a set value.
model::Message msg(const QString &id, qint64 seq, const QString &text, bool out = false)
{
    model::Message m;
    m.id = id;
    m.seq = seq;
    m.text = text;
    m.out = out;
    m.sender = out ? QStringLiteral("Я") : QStringLiteral("Вера Петрова");
    m.senderId = out ? QStringLiteral("u1") : QStringLiteral("u3");
    m.timeUnix = 1'765'700'000 + seq * 60;
    return m;
}

// The photo has a stored address but no width or height, so layouts must cope with unknown
// dimensions; tests that care about proportions set w and h themselves.
model::MediaFile photo()
{
    model::MediaFile f;
    f.kind = QStringLiteral("photo");
    f.isImage = true;
    f.url = QStringLiteral("/media/p.jpg");
    return f;
}

} // namespace

// The base fixture supplies app, backend and the chat(), loadChats() and open() helpers. Members
// are destroyed in reverse order of declaration, so the rows go before the window and the engine
// outlives everything made with it; keep engine first when adding fields.
class MessageRowViewTest : public AppStateTest
{
protected:
    QQmlEngine engine;
    // Null until show() has passed the model count check, which is why TearDown() tests the
    // pointer before reading it.
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    // Owns the ListView. The window's content item is only its visual parent and does not delete
    // it.
    std::unique_ptr<QQuickItem> list;
    // Addresses handed to the link opener, in order. The opener set in show() only records them,
    // so no test starts a browser, and an empty list proves that nothing was opened.
    QList<QUrl> opened;

    // Seeds, opens and draws the chat; call it once per test, after any other backend data is in
    // place. With group false, g1 gets an empty kind and behaves as a one-to-one chat. The return
    // type has to stay void because the ASSERT macros leave the function with a bare return.
    void show(std::vector<model::Message> messages, bool group = true)
    {
        // The opener is shared by the whole process and this lambda captures the fixture, so
        // TearDown() has to replace it before the fixture goes away.
        conversation::LinkConfirm::setOpener([this](const QUrl &url) { opened.append(url); });
        conversation::EntranceMemory::of(&engine)->forget();
        model::Chat g = chat(QStringLiteral("g1"), {}, group);
        g.kind = group ? QStringLiteral("group") : QString();
        // A second chat with a username gives the mention @club something to resolve to; it stays
        // loaded even when g1 is one-to-one.
        model::Chat club = chat(QStringLiteral("club"), {}, true);
        club.kind = QStringLiteral("group");
        club.username = QStringLiteral("club");
        // The history has to be in the backend before open(), because the count check below
        // expects a row for each seeded message as soon as the chat is open.
        backend.history.insert(QStringLiteral("g1"), messages);
        loadChats({g, club});
        open(QStringLiteral("g1"));
        ASSERT_EQ(app->history()->model()->count(), int(messages.size()));

        // Listening starts before the component is compiled and created, so warnings from loading
        // are caught as well as those from later clicks.
        warnings = std::make_unique<QmlWarnings>(engine);
        // The app state must be set before the list is created: its model binding reads
        // AppEnv.appState, and a null there would log a warning and leave the list empty.
        common::AppEnv::of(&engine)->setAppState(app.get());
        widgets::ViewEnv::of(&engine)->setReduceMotion(true);
        QQmlComponent component(&engine);
        // The source is inline, so the URL serves only as its name in error messages and as the
        // base for relative addresses. With spacing 0, each row starts exactly where the previous
        // one ends, which the first test measures.
        component.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\nimport "
                          "Zelmor.Features.Conversation\n"
                          "ListView { model: AppEnv.appState.history.model; spacing: 0\n"
                          "  delegate: MessageRow { width: ListView.view.width } }",
            QUrl(QStringLiteral("qrc:/test/MessageList.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // create() passes ownership to the caller. If the root were not an Item, the cast would
        // give null and the next check would stop the setup.
        list.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(list);
        // A ListView makes delegates only in and near its visible area. The great height keeps the
        // rows of the longest test instantiated; in a short window row() would find nothing for
        // the later ones.
        window.resize(900, 2400);
        list->setParentItem(window.contentItem());
        list->setSize(QSizeF(900, 2400));
        window.show();
        // Frames are rendered only once the window is exposed, and the helpers below wait for
        // frames before they click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    // Searches from the window's content item rather than from the list, so the confirmation
    // dialogs are found too, although they are not part of a row.
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    QQuickItem *row(const QString &id) const { return find(QStringLiteral("messageRow_") + id); }
    // Gives the row's text item whether or not it is shown: a poll row has one that is hidden, so
    // a non-null result says nothing about visibility.
    conversation::MessageTextItem *textOf(const QString &id) const
    {
        return qobject_cast<conversation::MessageTextItem *>(findItem(row(id), QStringLiteral("messageText")));
    }
    // Clicks the nth run of the given kind, counted from 0 within that kind only. The kind is
    // compared first, so nth drops only on matching runs: with K::Link and nth 1, the first link
    // lowers it to 0 and the second one is taken. If there are too few such runs, run stays at -1
    // and the check fails before any click.
    void clickRun(const QString &id, K kind, int nth = 0)
    {
        nextFrame();
        conversation::MessageTextItem *text = textOf(id);
        ASSERT_TRUE(text);
        int run = -1;
        for (qsizetype i = 0; i < text->runs().size() && run < 0; ++i)
            if (text->runs()[i].kind == kind && nth-- == 0)
                run = int(i);
        ASSERT_GE(run, 0);
        // The middle of the run's own rectangle is used because a text item mixes links with plain
        // words, and its centre could miss the link. Scene coordinates match the window
        // coordinates that mouseClick expects.
        const QPointF at = text->mapToScene(text->runRect(run).center());
        QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
        QCoreApplication::processEvents();
    }
    // Positioners place their children when the next frame is made.
    void nextFrame() { ASSERT_TRUE(waitForFrame(&window, 2000)); }
    // Waits for a frame first, as an item that has just appeared may not yet be placed, and then
    // clicks its centre. The events processed afterwards let the result of the click settle before
    // the test reads it.
    void clickItem(const QString &name)
    {
        nextFrame();
        QQuickItem *item = find(name);
        ASSERT_TRUE(item) << name.toStdString();
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    }

    // The list goes first, while the app its rows read still exists, and before the warnings are
    // checked, so that warnings raised during destruction count too. The base class comes last
    // because it takes down what the rows depended on.
    void TearDown() override
    {
        list.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        conversation::LinkConfirm::setOpener([](const QUrl &) {});
        AppStateTest::TearDown();
    }
};

// One list holds a message of each kind, each with the text "текст" unless its maker removes it.
// This also shows that special contents hide or replace the ordinary text rather than appear
// beside it.
TEST_F(MessageRowViewTest, EveryKindLoadsWithoutWarnings)
{
    std::vector<model::Message> all;
    int seq = 1;
    const auto add = [&](const char *id, const std::function<void(model::Message &)> &make) {
        // Every third message is outgoing: call is the third added, then cst, mediaonly, voice,
        // fwd and translating. Inserting a kind shifts the direction of all that follow. The value
        // is read before seq is advanced on the next line.
        const bool out = seq % 3 == 0;
        model::Message m = msg(QString::fromLatin1(id), seq++, QStringLiteral("текст"), out);
        make(m);
        all.push_back(m);
    };
    add("text", [](auto &) {});
    add("system", [](auto &m) { m.system = model::SystemEvent{QStringLiteral("join"), {}, {}}; });
    add("call", [](auto &m) { m.call = model::CallLog{}; });
    add("poll", [](auto &m) {
        m.poll = model::PollData{};
        m.poll->question = QStringLiteral("Куда?");
    });
    add("circle", [](auto &m) { m.circle = model::CircleVideo{}; });
    add("cst", [](auto &m) { m.customSticker = model::CustomSticker{}; });
    add("sticker", [](auto &m) { m.sticker = QStringLiteral("tlk:cat"); });
    add("gif", [](auto &m) { m.gif = model::GifData{}; });
    add("mediaonly", [](auto &m) {
        m.text.reset();
        m.media = {photo()};
    });
    add("album", [](auto &m) { m.media = {photo(), photo()}; });
    add("file", [](auto &m) {
        model::MediaFile f;
        f.kind = QStringLiteral("file");
        f.name = QStringLiteral("plan.pdf");
        m.media = {f};
    });
    add("voice", [](auto &m) { m.voice = model::VoiceData{}; });
    add("attach", [](auto &m) {
        m.attach = model::AttachData{};
        m.attach->title = QStringLiteral("Договор.pdf");
    });
    add("notext", [](auto &m) {
        m.text.reset();
        m.media = {photo()};
        m.reply = model::ReplyQuote{QStringLiteral("Борис"), QStringLiteral("вот"), QStringLiteral("text")};
    });
    // The forward has an empty name and only a user id, so the row must fall back to the
    // "Неизвестно" label checked at the end of the test.
    add("fwd", [](auto &m) { m.forwarded = model::ForwardInfo{QString(), QStringLiteral("u9")}; });
    add("reacts", [](auto &m) { m.reacts = {model::Reaction{QStringLiteral("👍"), 2, true, {}}}; });
    add("translated", [](auto &m) {
        m.translationShown = true;
        m.translation = QStringLiteral("text");
        m.translationLang = QStringLiteral("ru");
    });
    add("translating", [](auto &m) { m.translating = true; });
    add("spoiler", [](auto &m) { m.text = QStringLiteral("**жирно** ||тайна|| `код` https://example.com"); });
    show(all);
    for (const auto &m : all)
        EXPECT_TRUE(row(*m.id)) << m.id->toStdString();
    // The list was made before it had a size: its rows still start at the top, one under the other.
    nextFrame();
    // A small top margin is allowed for, but not a row left at a stale offset. The next check
    // compares the second row's y with the first row's bottom edge, within one pixel for rounding.
    EXPECT_LT(row(QStringLiteral("text"))->y(), 20);
    EXPECT_NEAR(row(QStringLiteral("system"))->y(),
        row(QStringLiteral("text"))->y() + row(QStringLiteral("text"))->height(), 1);
    // Contents with a view of their own never show the one-line preview beside it.
    for (const char *id : {"system", "call", "poll", "gif", "attach", "sticker", "mediaonly"}) {
        // The line may be absent or merely hidden; both count as not shown.
        const QQuickItem *line = findItem(row(QString::fromLatin1(id)), QStringLiteral("placeholderLine"));
        EXPECT_TRUE(!line || !line->isVisible()) << id;
    }
    // Parts made only for the rows that show them take their room in the bubble.
    QQuickItem *files = findItem(row(QStringLiteral("file")), QStringLiteral("fileRows"));
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->isVisible());
    EXPECT_GT(files->height(), 10);
    EXPECT_GT(files->width(), 10);
    // Here the item must not exist at all: a row without media should not pay for creating its
    // parts.
    EXPECT_FALSE(findItem(row(QStringLiteral("text")), QStringLiteral("mediaLine")));
    QQuickItem *sender = findItem(row(QStringLiteral("text")), QStringLiteral("senderName"));
    ASSERT_TRUE(sender) << "the first message of a run in a group names its sender";
    EXPECT_GT(sender->width(), 10);
    EXPECT_GT(sender->height(), 10);
    EXPECT_FALSE(findItem(row(QStringLiteral("call")), QStringLiteral("ownMetaLine"))) << "the call row is all of it";
    for (const char *id : {"poll"}) {
        QQuickItem *meta = findItem(row(QString::fromLatin1(id)), QStringLiteral("ownMetaLine"));
        ASSERT_TRUE(meta) << id;
        EXPECT_GT(meta->implicitWidth(), 10) << id;
        // A width below the implicit width would mean that the time and marks are cut off or spill
        // out of the bubble.
        EXPECT_GE(meta->width(), meta->implicitWidth()) << id << ": the bubble holds its time and marks";
    }
    // The poll message does carry text, but the poll's own view takes its place, so the text item
    // exists and stays hidden.
    EXPECT_FALSE(textOf(QStringLiteral("poll"))->isVisible());
    EXPECT_TRUE(textOf(QStringLiteral("spoiler"))->isVisible());
    EXPECT_EQ(findItem(row(QStringLiteral("fwd")), QStringLiteral("forwardName"))->property("text").toString(),
        QStringLiteral("Неизвестно"));
    EXPECT_TRUE(findItem(row(QStringLiteral("reacts")), QStringLiteral("reaction_👍")));
}

// A chat panel narrower than its window (a guild's member column beside it): bubbles, their text and their
// time stay inside the row.
TEST_F(MessageRowViewTest, BubblesStayInsideANarrowPanelOfAWideWindow)
{
    const QString longLine = QStringLiteral("Ссылка на задачу в закрепе, посмотрите её до вечера, пожалуйста");
    show({msg(QStringLiteral("in"), 1, longLine), msg(QStringLiteral("out"), 2, longLine, true),
        msg(QStringLiteral("short"), 3, QStringLiteral("Ссылка на задачу в закрепе"))});
    // Only the list is narrowed while the window stays 900 wide, so a bubble that took its maximum
    // width from the window would stick out of its 280-wide row.
    list->setWidth(280);
    // The first frame lays out the narrower rows; the second lets sizes that reach a positioner
    // late settle before anything is measured.
    nextFrame();
    nextFrame();
    for (const char *id : {"in", "out", "short"}) {
        QQuickItem *r = row(QString::fromLatin1(id));
        ASSERT_TRUE(r) << id;
        for (const char *part : {"messageText", "ownMetaLine"}) {
            QQuickItem *item = findItem(r, QString::fromLatin1(part));
            if (!item || !item->isVisible())
                continue;
            // The box is converted to the row's coordinates, so its left edge must be at least 0
            // and its right edge at most the row's width, whatever items lie between them.
            const QRectF box = item->mapRectToItem(r, QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(box.left(), 0) << id << " " << part;
            EXPECT_LE(box.right(), r->width()) << id << " " << part;
        }
    }
}

TEST_F(MessageRowViewTest, CallsAndPollsWithPhotosTakeTheAlbumLayouts)
{
    // A photo without an address cannot be drawn and so must not count as an album. The
    // callunstored case therefore expects the same layout as callplain, which has no media at all.
    model::MediaFile unstored = photo();
    unstored.url.reset();
    // One message and the layout expected for it. painted tells whether the bubble's background
    // shape is visible, and inset is the x of the contents within the bubble. The table covers
    // three layouts: drawable media without text gives no background and inset 0, media with a
    // caption gives a background and 5, and no drawable media gives a background and 12.
    struct Case
    {
        const char *id;
        bool out;
        std::function<void(model::Message &)> make;
        bool painted;
        double inset;
    };
    const Case cases[] = {
        {"callbare", true,
            [](auto &m) {
                m.call = model::CallLog{};
                m.text.reset();
                m.media = {photo(), photo()};
            },
            false, 0},
        {"callalbum", false,
            [](auto &m) {
                m.call = model::CallLog{};
                m.media = {photo()};
            },
            true, 5},
        {"callunstored", false,
            [&](auto &m) {
                m.call = model::CallLog{};
                m.text.reset();
                m.media = {unstored};
            },
            true, 12},
        {"callplain", false, [](auto &m) { m.call = model::CallLog{}; }, true, 12},
        {"pollbare", true,
            [](auto &m) {
                m.poll = model::PollData{};
                m.poll->question = QStringLiteral("Куда?");
                m.text.reset();
                m.media = {photo()};
            },
            false, 0},
        {"pollalbum", false,
            [](auto &m) {
                m.poll = model::PollData{};
                m.poll->question = QStringLiteral("Куда?");
                m.media = {photo(), photo()};
            },
            true, 5},
    };
    std::vector<model::Message> all;
    int seq = 1;
    for (const Case &c : cases) {
        model::Message m = msg(QString::fromLatin1(c.id), seq++, QStringLiteral("подпись"), c.out);
        c.make(m);
        all.push_back(m);
    }
    show(all);
    nextFrame();
    for (const Case &c : cases) {
        QQuickItem *bubble = findItem(row(QString::fromLatin1(c.id)), QStringLiteral("bubble"));
        ASSERT_TRUE(bubble) << c.id;
        QQuickItem *shape = findItem(bubble, QStringLiteral("bubbleShape"));
        ASSERT_TRUE(shape) << c.id;
        EXPECT_EQ(shape->isVisible(), c.painted) << c.id;
        EXPECT_EQ(findItem(bubble, QStringLiteral("bubbleParts"))->x(), c.inset) << c.id;
        // The id's prefix selects which content must still be visible beside the photos: callbare
        // leads to callRow, pollalbum to pollBubble. New cases have to keep to this naming.
        const bool call = QByteArray(c.id).startsWith("call");
        QQuickItem *content = findItem(bubble, QString::fromLatin1(call ? "callRow" : "pollBubble"));
        ASSERT_TRUE(content) << c.id;
        EXPECT_TRUE(content->isVisible()) << c.id;
    }
    // Outgoing and without its accent fill, the title is drawn in the text colour, not in white on a light chat.
    widgets::ViewEnv::of(&engine)->setDark(false);
    QCoreApplication::processEvents();
    // callbare is the case to look at because it is outgoing and has no painted bubble; white text
    // would vanish against the light chat background.
    const QColor bare
        = findItem(row(QStringLiteral("callbare")), QStringLiteral("callTitle"))->property("color").value<QColor>();
    EXPECT_NE(bare, QColor(Qt::white));
}

// A captioned album's text was once dropped: the media drew alone and the caption never showed.
TEST_F(MessageRowViewTest, ACaptionedAlbumShowsItsCaptionUnderTheMediaAsWideAsTheAlbum)
{
    model::Message album = msg(QStringLiteral("album"), 1, QStringLiteral("подпись альбома"), true);
    album.media = {photo(), photo()};
    model::Message single = msg(QStringLiteral("single"), 2, QStringLiteral("одно фото"));
    single.media = {photo()};
    model::Message bare = msg(QStringLiteral("bare"), 3, QString());
    bare.text.reset();
    bare.media = {photo()};
    show({album, single, bare});
    nextFrame();
    for (const char *id : {"album", "single"}) {
        QQuickItem *caption = findItem(row(QString::fromLatin1(id)), QStringLiteral("albumCaption"));
        ASSERT_TRUE(caption) << id;
        EXPECT_TRUE(caption->isVisible()) << id;
        auto *text = qobject_cast<conversation::MessageTextItem *>(findItem(caption, QStringLiteral("messageText")));
        ASSERT_TRUE(text) << id;
        // The caption has to be the message's own text, so each id is compared with its own source
        // message.
        EXPECT_EQ(text->plainText(), QString::fromLatin1(id) == QLatin1String("album") ? album.text : single.text);
        QQuickItem *media = findItem(row(QString::fromLatin1(id)), QStringLiteral("mediaBlock"));
        ASSERT_TRUE(media) << id;
        // Below the media, 7 in from the album's edges, with the time inside the column.
        EXPECT_GE(caption->mapToScene({0, 0}).y(), media->mapToScene({0, media->height()}).y() - 0.5) << id;
        // The caption column is as wide as the media but at least 220, less 7 on each side. Media
        // 300 wide leaves 286 for the text, and media 150 wide still leaves 206.
        EXPECT_DOUBLE_EQ(text->width(), std::max(media->implicitWidth(), 220.0) - 14) << id;
        EXPECT_DOUBLE_EQ(text->x(), 7) << id;
        // The time of a captioned album does not come from the separate line that other bubbles
        // use, so that line must not be created as well.
        EXPECT_FALSE(findItem(row(QString::fromLatin1(id)), QStringLiteral("ownMetaLine"))) << id;
    }
    EXPECT_FALSE(findItem(row(QStringLiteral("bare")), QStringLiteral("albumCaption")));
}

// Each tile here has no text, so what it shows must come from its special field alone. The second
// half clicks the system pill, which stands in for the bubble that such a row hides.
TEST_F(MessageRowViewTest, SpecialTilesShowTheirContentAndAct)
{
    std::vector<model::Message> all;
    const auto add = [&](const char *id, bool out, const std::function<void(model::Message &)> &make) {
        // The sequence number comes from the size of the list before the push, so the first
        // message gets 1 and its model index is one less.
        model::Message m = msg(QString::fromLatin1(id), qint64(all.size() + 1), QString(), out);
        m.text.reset();
        make(m);
        all.push_back(m);
    };
    add("join", false, [](auto &m) {
        m.system = model::SystemEvent{QStringLiteral("join"), QStringLiteral("Глеб"), {}};
    });
    add("missed", false, [](auto &m) {
        m.call = model::CallLog{QStringLiteral("missed"), {}, 0, QStringLiteral("u3")};
    });
    add("ended", true, [](auto &m) {
        m.call = model::CallLog{QStringLiteral("ended"), QStringLiteral("video"), 75, {}};
    });
    add("card", false, [](auto &m) {
        m.attach = model::AttachData{
            {}, QStringLiteral("M4 4h16"), QStringLiteral("Кофейня"), QStringLiteral("ул. Рубинштейна"), {}};
    });
    add("photo", true, [](auto &m) { m.photo = true; });
    // No sticker has this key, so the tile must fall back to the heart checked below instead of
    // staying empty.
    add("lost", false, [](auto &m) { m.sticker = QStringLiteral("tlk:nothing_here"); });
    show(all);
    nextFrame();

    QQuickItem *pill = findItem(row(QStringLiteral("join")), QStringLiteral("systemPill"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->property("text").toString(), QStringLiteral("Глеб присоединился к группе"));
    EXPECT_FALSE(findItem(row(QStringLiteral("join")), QStringLiteral("bubble"))->isVisible());

    const auto text = [&](const char *id, const char *name) {
        QQuickItem *item = findItem(row(QString::fromLatin1(id)), QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("missed", "callTitle"), QStringLiteral("Пропущенный звонок"));
    EXPECT_EQ(text("ended", "callTitle"), QStringLiteral("Исходящий звонок"));
    // Only the beginning is compared: 75 seconds must read as 1 minute 15 seconds after the video
    // label, and whatever follows the last separator is left open.
    EXPECT_TRUE(text("ended", "callSubtitle").startsWith(QStringLiteral("Видео · 1 мин 15 сек · ")));
    const QColor red
        = findItem(row(QStringLiteral("missed")), QStringLiteral("callTitle"))->property("color").value<QColor>();
    EXPECT_EQ(red, QColor(0xFF, 0x7A, 0x8A)) << "a missed incoming call is drawn in red";

    QQuickItem *card = findItem(row(QStringLiteral("card")), QStringLiteral("attachCard"));
    ASSERT_TRUE(card);
    EXPECT_GT(card->width(), 44);
    EXPECT_FALSE(findItem(row(QStringLiteral("card")), QStringLiteral("ownMetaLine"))) << "a card goes without meta";

    QQuickItem *box = findItem(row(QStringLiteral("photo")), QStringLiteral("photoPlaceholder"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width(), 300);
    EXPECT_TRUE(findItem(row(QStringLiteral("photo")), QStringLiteral("timePill")));

    auto *lost = findItem(row(QStringLiteral("lost")), QStringLiteral("messageSticker"));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->property("stickerData").toString(), QStringLiteral("💜"));

    // The pill opens its actor; its right click opens the message menu like a bubble's.
    clickItem(QStringLiteral("systemPill"));
    // The event text names Глеб, but the message was built with sender id u3, and that is the
    // profile which opens.
    EXPECT_EQ(app->nav()->profileUserId(), std::optional<QString>(QStringLiteral("u3")));
    const QPoint at = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::RightButton, {}, at);
    ASSERT_TRUE(app->overlays()->ctxMenu().has_value());
    // The index is the message's place in the model; join was added first, so it is 0.
    EXPECT_EQ(app->overlays()->ctxMenu()->index, 0);
}

// Walks the dialog through its three outcomes: agreed and opened, agreed but refused by the scheme
// filter, and cancelled. The list of opened addresses grows on the first one only, so its size
// stays 1 from then on.
TEST_F(MessageRowViewTest, LinksOpenOnlyThroughTheConfirmation)
{
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("[сайт](example.com) и [приложение](tg://resolve?domain=x)"))});
    clickRun(QStringLiteral("m1"), K::Link, 0);
    EXPECT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens before the user agrees";
    // The link was written without a scheme; the dialog shows the completed address, and exactly
    // that address is opened after consent.
    EXPECT_EQ(
        find(QStringLiteral("linkConfirmAddress"))->property("text").toString(), QStringLiteral("https://example.com"));
    clickItem(QStringLiteral("linkOpen"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
    EXPECT_FALSE(find(QStringLiteral("linkConfirmDialog")));

    // A scheme the mark-up admits but the system filter refuses: the dialog closes, nothing opens.
    clickRun(QStringLiteral("m1"), K::Link, 1);
    ASSERT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_EQ(find(QStringLiteral("linkConfirmAddress"))->property("text").toString(),
        QStringLiteral("tg://resolve?domain=x"));
    clickItem(QStringLiteral("linkOpen"));
    EXPECT_EQ(opened.size(), 1) << opened.last().toString().toStdString();
    EXPECT_FALSE(find(QStringLiteral("linkConfirmDialog")));

    clickRun(QStringLiteral("m1"), K::Link, 0);
    EXPECT_EQ(opened.size(), 1) << "before cancel";
    ASSERT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    clickItem(QStringLiteral("linkCancel"));
    EXPECT_FALSE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MessageRowViewTest, MentionsAndHashtagsActInTheApp)
{
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("зайди в @club, там #новости"))});
    // The hashtag has to be clicked before the mention: it searches within the open chat, while
    // the mention switches to club and takes the m1 row off the screen.
    clickRun(QStringLiteral("m1"), K::Hashtag);
    EXPECT_TRUE(app->jumps()->inChatSearchOpen());
    EXPECT_EQ(app->jumps()->inChatQuery(), QStringLiteral("#новости"));
    clickRun(QStringLiteral("m1"), K::Mention);
    EXPECT_EQ(app->nav()->active(), QStringLiteral("club"));
}

TEST_F(MessageRowViewTest, MentionsStayPlainInOneToOneChats)
{
    // The club chat is loaded here as well, so the name could be resolved; it is the kind of the
    // open chat that keeps the mention plain.
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("привет @club"))}, false);
    for (const conversation::TextRun &r : textOf(QStringLiteral("m1"))->runs())
        EXPECT_NE(r.kind, K::Mention);
}

TEST_F(MessageRowViewTest, RightClickOnTheBubbleOpensTheMessageMenu)
{
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("первое")),
        msg(QStringLiteral("m2"), 2, QStringLiteral("моё"), true)});
    QQuickItem *bubble = findItem(row(QStringLiteral("m2")), QStringLiteral("bubble"));
    ASSERT_TRUE(bubble);
    // The point lies 6 in from the bubble's left edge, so the menu must open from the bubble's
    // margin and not only from its text.
    const QPoint at = bubble->mapToScene(QPointF(6, bubble->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::RightButton, {}, at);
    const auto &ctx = app->overlays()->ctxMenu();
    ASSERT_TRUE(ctx.has_value());
    EXPECT_EQ(ctx->kind, QStringLiteral("msg"));
    // Index 1 is the second message's row in the model, and the menu's x is in window coordinates,
    // hence the comparison with the click point.
    EXPECT_EQ(ctx->index, 1);
    EXPECT_TRUE(ctx->mine);
    EXPECT_NEAR(ctx->x, at.x(), 1);
}

TEST_F(MessageRowViewTest, ReadMarksFollowThePeersReadPosition)
{
    // The sequence number 7 equals the position in the receipt below, which pins the boundary: a
    // message counts as read when the peer's position reaches its number, not only when it passes
    // it.
    model::Message mine = msg(QStringLiteral("m1"), 7, QStringLiteral("ты тут?"), true);
    show({mine}, false);
    EXPECT_TRUE(findItem(row(QStringLiteral("m1")), QStringLiteral("sentCheck")));
    auto *view = qvariant_cast<conversation::MessageRowView *>(row(QStringLiteral("m1"))->property("view"));
    // The spy is attached after the rows have been built, so it counts only what later events
    // cause and not the changes made while loading.
    QSignalSpy changes(view, &conversation::MessageRowView::changed);
    app->bumpChats(); // a change elsewhere: the row stays as it is
    app->bumpMsgs();
    EXPECT_EQ(changes.count(), 0);
    app->live()->onRemoteReadReceipt(QStringLiteral("g1"), QStringLiteral("u2"), 7);
    // One receipt must cause exactly one notification; none would leave the old mark in place, and
    // more would make the row read its data again for nothing.
    EXPECT_EQ(changes.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(findItem(row(QStringLiteral("m1")), QStringLiteral("readChecks")));
}

// The sender's card comes in after the rows are made: their avatars then show the photo instead of keeping
// the initials until the rows are made anew; a sender without a photo keeps the initials.
TEST_F(MessageRowViewTest, TheSendersPhotoShowsOnceTheirCardComesIn)
{
    // The photo is known to the backend but is missing from the message, so the row can get it
    // only by asking for the user. It must be in place before show(), since that is when the rows
    // are made.
    backend.userPhotos.insert(QStringLiteral("u3"), QStringLiteral("/uploads/vera.jpg"));
    model::Message other = msg(QStringLiteral("b"), 2, QStringLiteral("а я без фото"));
    other.sender = QStringLiteral("Борис");
    other.senderId = QStringLiteral("u2");
    show({msg(QStringLiteral("a"), 1, QStringLiteral("привет")), other});
    // The avatar items are held while events are processed and then read through the same
    // pointers, so the photo has to appear on them without the rows being rebuilt.
    QQuickItem *vera = findItem(row(QStringLiteral("a")), QStringLiteral("rowAvatar"));
    QQuickItem *boris = findItem(row(QStringLiteral("b")), QStringLiteral("rowAvatar"));
    ASSERT_TRUE(vera && boris);
    QCoreApplication::processEvents(); // the card's answer
    EXPECT_EQ(vera->property("photo").toString(), QStringLiteral("/uploads/vera.jpg"));
    // The initials stay available next to the photo: "Вера Петрова" gives ВП.
    EXPECT_EQ(vera->property("initials").toString(), QStringLiteral("ВП"));
    EXPECT_EQ(boris->property("photo").toString(), QString());
    EXPECT_EQ(backend.calls.count(QStringLiteral("getUser u3")), 1);
    EXPECT_EQ(backend.calls.count(QStringLiteral("getUser u2")), 1);
}

// Tests the model flags that tell a row whether it starts, continues or ends a run of messages.
// The list starts with two messages from the same sender a minute apart, and each append checks
// the new row and, where it changes, the neighbour above it.
TEST_F(MessageRowViewTest, RunFlagsFollowNeighbours)
{
    show({msg(QStringLiteral("a"), 1, QStringLiteral("раз")), msg(QStringLiteral("b"), 2, QStringLiteral("два"))});
    auto *model = app->history()->model();
    const auto flag = [&](int row, int role) { return model->data(model->index(row), role).toBool(); };
    using R = state::MessageListModel;
    EXPECT_TRUE(flag(0, R::FirstOfGroupRole));
    EXPECT_FALSE(flag(0, R::LastOfGroupRole));
    EXPECT_TRUE(flag(1, R::ContinuesGroupRole));
    EXPECT_TRUE(flag(1, R::LastOfGroupRole));
    // The third message has the same sender and extends the run, so the flag must move off row 1
    // although that row's own message did not change.
    app->history()->append(
        QStringLiteral("g1"), std::make_shared<model::Message>(msg(QStringLiteral("c"), 3, QStringLiteral("три"))));
    EXPECT_FALSE(flag(1, R::LastOfGroupRole)) << "the old last row is no longer the last of its run";
    // An outgoing message has another sender: it ends the run at row 2 and starts its own at row
    // 3.
    app->history()->append(QStringLiteral("g1"),
        std::make_shared<model::Message>(msg(QStringLiteral("d"), 4, QStringLiteral("моё"), true)));
    EXPECT_TRUE(flag(2, R::LastOfGroupRole));
    EXPECT_TRUE(flag(3, R::FirstOfGroupRole));

    // The next day starts another run; a message with only the service's day text joins by that text.
    auto nextDay = msg(QStringLiteral("e"), 5, QStringLiteral("завтра"), true);
    // The sender is the same as in the row above, so only the 24 hours added here can split the
    // run.
    nextDay.timeUnix += 24 * 3600;
    auto untimed = msg(QStringLiteral("f"), 6, QStringLiteral("без времени"), true);
    // A zero time means there is no timestamp to compare. The day text is copied from the previous
    // message, and that alone must place this one in the same run.
    untimed.timeUnix = 0;
    untimed.date = nextDay.localDate();
    app->history()->append(QStringLiteral("g1"), std::make_shared<model::Message>(nextDay));
    app->history()->append(QStringLiteral("g1"), std::make_shared<model::Message>(untimed));
    EXPECT_TRUE(flag(4, R::FirstOfGroupRole));
    EXPECT_TRUE(flag(5, R::ContinuesGroupRole));
    EXPECT_TRUE(flag(5, R::LastOfGroupRole));
}

TEST_F(MessageRowViewTest, PreviewCardShowsServicePicturesOnlyAndOpensThroughTheConfirmation)
{
    auto *previews = conversation::LinkPreviews::of(&engine);
    QStringList asked;
    // The fetcher records the address and does not call the completion callback, so an unknown
    // link stays unanswered for the whole test and its card remains empty.
    previews->setFetcher([&asked](const QString &url, conversation::LinkPreviews::Done) { asked << url; });
    previews->setResolver([](const QString &path) { return QStringLiteral("https://media.example") + path; });
    model::LinkPreview web;
    web.url = QStringLiteral("https://example.com/a");
    // The title carries an image tag on purpose; drawn as rich text it would load an outside
    // picture, which the plain text check further down rules out.
    web.title = QStringLiteral("<img src=\"https://tracker.example/t.png\">Статья");
    web.imageUrl = QStringLiteral("https://tracker.example/pixel.png");
    previews->store(web.url, web);
    model::LinkPreview own = web;
    own.url = QStringLiteral("https://example.com/b");
    own.imageUrl = QStringLiteral("/media/b.png");
    previews->store(own.url, own);
    model::LinkPreview invite;
    // This preview has neither a title nor a picture, so the letter shown in place of the picture
    // falls back to "?".
    invite.url = QStringLiteral("https://example.com/c");
    invite.kind = QStringLiteral("talvik");
    previews->store(invite.url, invite);

    EXPECT_EQ(previews->cardFor(web.url).value(QStringLiteral("image")).toString(), QString());
    EXPECT_EQ(previews->cardFor(own.url).value(QStringLiteral("image")).toString(),
        QStringLiteral("https://media.example/media/b.png"));
    EXPECT_EQ(previews->cardFor(invite.url).value(QStringLiteral("initial")).toString(), QStringLiteral("?"));
    // The lookup is repeated deliberately: the second one comes while the first is still
    // unanswered and must not send another request.
    EXPECT_TRUE(previews->cardFor(QStringLiteral("https://unknown.example")).isEmpty());
    EXPECT_TRUE(previews->cardFor(QStringLiteral("https://unknown.example")).isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("https://unknown.example")}) << "asked once per address";

    // The previews were stored before the rows are made, so both cards are there without a fetch.
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("читай https://example.com/a")),
        msg(QStringLiteral("m2"), 2, QStringLiteral("и https://example.com/c"))});
    nextFrame();
    QQuickItem *card = findItem(row(QStringLiteral("m1")), QStringLiteral("linkPreviewCard"));
    ASSERT_TRUE(card);
    EXPECT_GT(card->height(), 0);
    EXPECT_FALSE(card->property("band").toBool()) << "an outside picture is never loaded";
    // Texts from the service are shown as written: no mark-up, so nothing in them can load an outside picture.
    const std::function<void(QQuickItem *)> plainOnly = [&](QQuickItem *item) {
        // Matching by prefix is needed because Qt may add a suffix to the class name of an item
        // declared in QML. The walk then descends into the children, so texts nested at any depth
        // are checked.
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")) {
            // Value 0 of textFormat is Text.PlainText, which draws tags as ordinary characters.
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << item->property("text").toString().toStdString();
        }
        for (QQuickItem *child : item->childItems())
            plainOnly(child);
    };
    plainOnly(row(QStringLiteral("m1")));
    QTest::mouseClick(&window, Qt::LeftButton, {}, card->mapToScene(QPointF(40, card->height() - 10)).toPoint());
    QCoreApplication::processEvents();
    ASSERT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_EQ(find(QStringLiteral("linkConfirmAddress"))->property("text").toString(), web.url);
    clickItem(QStringLiteral("linkCancel"));

    // An in-app preview without a slug asks to open the address outside, like a web preview.
    QQuickItem *inviteCard = findItem(row(QStringLiteral("m2")), QStringLiteral("linkPreviewCard"));
    ASSERT_TRUE(inviteCard);
    QTest::mouseClick(
        &window, Qt::LeftButton, {}, inviteCard->mapToScene(QPointF(40, inviteCard->height() - 10)).toPoint());
    QCoreApplication::processEvents();
    ASSERT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_EQ(find(QStringLiteral("linkConfirmAddress"))->property("text").toString(), invite.url);
    clickItem(QStringLiteral("linkCancel"));
    // Both dialogs were cancelled, so neither card may have reached the opener.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(MessageRowViewTest, InSelectionModeATapTogglesTheRowButALinkStillRuns)
{
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("первое")),
        msg(QStringLiteral("m2"), 2, QStringLiteral("[сайт](example.com) и текст"))});
    // Selecting a row is what turns selection mode on; the check mark then appears in the rows.
    app->actions()->toggleSelect(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(findItem(row(QStringLiteral("m1")), QStringLiteral("selectCheck")));
    nextFrame();
    QQuickItem *bubble = findItem(row(QStringLiteral("m2")), QStringLiteral("bubble"));
    // The click goes to the bubble's lower right corner, away from the link at the start of the
    // text, so it counts as a tap on the row.
    QTest::mouseClick(
        &window, Qt::LeftButton, {}, bubble->mapToScene(QPointF(bubble->width() - 6, bubble->height() - 4)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(app->overlays()->selectedKeys(), (QSet<QString>{"m1", "m2"}));

    // A tap in a selection changes the row's marks only: the row's other parts are not read again.
    QObject *view = row(QStringLiteral("m1"))->property("view").value<QObject *>();
    ASSERT_TRUE(view);
    QSignalSpy rowChanges(view, SIGNAL(changed()));
    QSignalSpy markChanges(view, SIGNAL(marksChanged()));
    // This deselects m1 while m2 stays selected, so the row must report selected as false but
    // selecting as still true. Row 0 is selected again afterwards so that the link check starts
    // from both keys.
    app->actions()->toggleSelect(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->property("selected").toBool());
    EXPECT_TRUE(view->property("selecting").toBool());
    EXPECT_EQ(markChanges.count(), 1);
    EXPECT_EQ(rowChanges.count(), 0);
    app->actions()->toggleSelect(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->property("selected").toBool());

    // Had the tap on the link been taken as a toggle, m2 would have dropped out of the selected
    // keys.
    clickRun(QStringLiteral("m2"), K::Link);
    EXPECT_TRUE(find(QStringLiteral("linkConfirmDialog")));
    EXPECT_EQ(app->overlays()->selectedKeys(), (QSet<QString>{"m1", "m2"})) << "the link ran instead of a toggle";
    clickItem(QStringLiteral("linkCancel"));
    app->overlays()->exitSelect();
    QCoreApplication::processEvents();
    EXPECT_FALSE(findItem(row(QStringLiteral("m1")), QStringLiteral("selectCheck")));
}

TEST_F(MessageRowViewTest, ReplyQuoteOfAHiddenMessageSaysItWasDeleted)
{
    model::Message answer = msg(QStringLiteral("m2"), 2, QStringLiteral("ответ"), true);
    // The quoted text mixes a spoiler, underline marks and a line break. The five hidden letters
    // become four dots, the marks disappear and the line break becomes a space, which gives "••••
    // раскрыта всё".
    answer.reply = model::ReplyQuote{
        QStringLiteral("Вера Петрова"), QStringLiteral("||тайна|| __раскрыта__\nвсё"), QStringLiteral("m1")};
    show({msg(QStringLiteral("m1"), 1, QStringLiteral("исходное")), answer});
    auto *view = qvariant_cast<conversation::MessageRowView *>(row(QStringLiteral("m2"))->property("view"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("replyText").toString(), QStringLiteral("•••• раскрыта всё"))
        << "one plain line without spoiler text";
    app->history()->hideMsgLocally(QStringLiteral("g1"), QStringLiteral("m1"));
    // The view is read again without processing events: the quote's text must already follow the
    // history once the quoted message is hidden, even though the answer still stores the old
    // quote.
    EXPECT_EQ(view->property("replyText").toString(), QStringLiteral("Сообщение удалено"));
}

// Four messages cover the media views, and the poll comes last so that its stored message can be
// read from the back of the history after the vote.
TEST_F(MessageRowViewTest, MediaTilesShowAlbumsFilesGifsAndPollsAndATapOnAnOptionVotes)
{
    model::Message album = msg(QStringLiteral("album"), 1, QStringLiteral("подпись"));
    for (int i = 0; i < 3; ++i) {
        model::MediaFile f = photo();
        f.w = 1600;
        f.h = 1200;
        album.media.push_back(f);
    }
    model::Message files = msg(QStringLiteral("files"), 2, QString(), true);
    files.text.reset();
    // The first file has no kind and the second is audio with a duration; both must land in the
    // same list of file rows, which the check for fileRow1 confirms.
    model::MediaFile pdf;
    pdf.name = QStringLiteral("plan.pdf");
    pdf.size = 2048;
    model::MediaFile song;
    song.name = QStringLiteral("song.mp3");
    song.kind = QStringLiteral("audio");
    song.dur = QStringLiteral("3:12");
    files.media = {pdf, song};
    model::Message gif = msg(QStringLiteral("gif"), 3, QString());
    gif.text.reset();
    gif.gif = model::GifData{};
    gif.gif->id = QStringLiteral("cat1");
    gif.gif->url = QStringLiteral("/gifs/cat.gif"); // not fetched here
    gif.gif->width = 480;
    gif.gif->height = 270;
    model::Message poll = msg(QStringLiteral("poll"), 4, QString());
    poll.text.reset();
    poll.poll = model::PollData{};
    poll.poll->question = QStringLiteral("Пицца или суши?");
    for (const char *id : {"o1", "o2"}) {
        model::PollOption option;
        option.id = QString::fromLatin1(id);
        option.text = option.id == QLatin1String("o1") ? QStringLiteral("Пицца") : QStringLiteral("Суши");
        poll.poll->options.push_back(option);
    }
    show({album, files, gif, poll});

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(findItem(row(QStringLiteral("album")), QStringLiteral("albumTile%1").arg(i))) << i;
    EXPECT_FALSE(findItem(row(QStringLiteral("album")), QStringLiteral("mediaLine")));
    EXPECT_TRUE(findItem(row(QStringLiteral("files")), QStringLiteral("fileRow1")));
    QQuickItem *gifTile = findItem(row(QStringLiteral("gif")), QStringLiteral("gifTile"));
    ASSERT_TRUE(gifTile);
    // The height keeps the picture's proportions at a width of 220: 220 × 270 / 480 = 123.75.
    EXPECT_NEAR(gifTile->height(), 123.75, 0.01);
    EXPECT_TRUE(findItem(row(QStringLiteral("gif")), QStringLiteral("gifStar"))->isVisible());

    EXPECT_EQ(findItem(row(QStringLiteral("poll")), QStringLiteral("pollVotes"))->property("text").toString(),
        QStringLiteral("Голосов нет"));
    // Option names count from 0, so this click votes for the second option, o2.
    clickItem(QStringLiteral("pollOption1"));
    const auto *shown = app->history()->list(QStringLiteral("g1"));
    // The vote is read from the app's own history and not from the test's copy, which shows that
    // the tap reached the state behind the rows.
    const model::PollData &voted = *shown->back()->poll;
    EXPECT_TRUE(voted.options[1].me);
    EXPECT_EQ(voted.totalVoters, 1);
    // The label is read only after another frame, when the row has taken up the new total.
    nextFrame();
    EXPECT_EQ(findItem(row(QStringLiteral("poll")), QStringLiteral("pollVotes"))->property("text").toString(),
        QStringLiteral("Проголосовало: 1"));
}
