// The narrow layout's profile, guilds and appearance pages: their rules, the channel pane's model over a guild
// state answered from memory, and each page in a real window driven by mouse events.
#include "AppStateFixture.h"
#include "FakeGuilds.h"
#include "FakeVoice.h"
#include "features/common/AppEnv.h"
#include "features/mobile/MobileGuildsChannelModel.h"
#include "features/mobile/MobilePagesLook.h"
#include "features/mobile/MobilePagesRules.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"
#include "state/media/ViewerState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/SettingsState.h"
#include "state/stickers/StickerState.h"
#include "support/QmlHarness.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Blocks until the coroutine has finished while the event loop keeps turning, then returns its
// result. This lets a plain test body call the asynchronous guild state as if it were synchronous.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
// The overload for tasks without a result. Being no template, it is preferred for them.
void run(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// ---- rules

TEST(MobilePagesRules, FontSliderStepsAndPosition)
{
    struct Case
    {
        double x, width, scale;
    };
    // The middle falls just below a half step in double arithmetic and so rounds down.
    const Case cases[] = {{0, 200, 0.85}, {200, 200, 1.3}, {50, 200, 0.95}, {150, 200, 1.2}, {100, 200, 1.05},
        {-30, 200, 0.85}, {260, 200, 1.3}, {10, 0, 0.85}};
    // The scale runs from 0.85 to 1.3 in steps of 0.05. At 50 of 200 it is 0.85 + 0.25 × 0.45 =
    // 0.9625, which rounds to 0.95, and at 150 it is 1.1875, which rounds to 1.2. Points beyond
    // either end stop there, and a width of 0 gives the smallest scale instead of a division by
    // zero.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(mobile::fontScaleAt(c.x, c.width), c.scale) << c.x << " of " << c.width;
    // The way back, from a stored scale to the knob's place as a share of the track.
    EXPECT_DOUBLE_EQ(mobile::fontSliderFraction(0.85), 0.0);
    EXPECT_DOUBLE_EQ(mobile::fontSliderFraction(1.3), 1.0);
    EXPECT_DOUBLE_EQ(mobile::fontSliderFraction(0.5), 0.0); // a stored scale out of range stays on the track
    EXPECT_DOUBLE_EQ(mobile::fontSliderFraction(2.0), 1.0);
    // The fraction is not rounded to steps: (1.075 − 0.85) / 0.45 is one half, up to the error of
    // double arithmetic.
    EXPECT_NEAR(mobile::fontSliderFraction(1.075), 0.5, 1e-12);
}

// The target is a gap between rows counted before the move, from 0 to the number of rows. This is
// why 3 is valid for three rows while 4 is not, and why moving row 0 to gap 2 puts it at index 1
// once it has left its old place.
TEST(MobilePagesRules, ReorderedIdsMoveOneRowWithinItsGroup)
{
    const QStringList ids{"a", "b", "c"};
    struct Case
    {
        int from, to;
        QStringList out;
    };
    const Case cases[] = {
        {0, 3, {"b", "c", "a"}}, // the first to the end
        {2, 0, {"c", "a", "b"}}, // the last to the front
        {0, 2, {"b", "a", "c"}}, // dropped before the third: lands second
        {0, 1, {"a", "b", "c"}}, // dropped right after itself: no move
        {1, 1, {"a", "b", "c"}},
        {-1, 2, {"a", "b", "c"}}, // positions outside the group change nothing
        {0, 4, {"a", "b", "c"}},
    };
    // Refused and pointless moves return the list unchanged, so a caller can detect them by
    // comparing it with what it passed in.
    for (const Case &c : cases)
        EXPECT_EQ(mobile::reorderedIds(ids, c.from, c.to), c.out) << c.from << " -> " << c.to;
}

TEST(MobilePagesRules, GuildMenuEntriesFollowTheRights)
{
    // Keeps only the keys, in menu order, so each comparison checks the order of the entries too.
    const auto keys = [](const mobile::GuildMenuRights &r) {
        QStringList out;
        for (const mobile::GuildMenuEntry &e : mobile::guildMenuEntries(r))
            out << e.key;
        return out;
    };
    // With all rights at their defaults only the entries open to every member are left.
    mobile::GuildMenuRights member;
    EXPECT_EQ(keys(member), (QStringList{"members", "leave", "archive"}));

    // All six rights are set by position. An owner gets "delete" in the place where the others get
    // "leave", and the two do not appear together.
    mobile::GuildMenuRights owner{true, true, true, true, true, true};
    EXPECT_EQ(keys(owner),
        (QStringList{"invite", "members", "settings", "icon", "channel", "category", "reorder", "delete", "archive"}));

    mobile::GuildMenuRights manager;
    manager.canManage = true; // without a reorder action the entry is not offered
    EXPECT_EQ(keys(manager), (QStringList{"members", "channel", "category", "leave", "archive"}));

    // Managing roles opens the settings entry but brings neither the icon entry nor those for new
    // channels and categories.
    mobile::GuildMenuRights roles;
    roles.canManageRoles = true;
    roles.canInvite = true;
    EXPECT_EQ(keys(roles), (QStringList{"invite", "members", "settings", "leave", "archive"}));

    const auto entries = mobile::guildMenuEntries(owner);
    EXPECT_EQ(entries.front().tone, mobile::GuildMenuEntry::Tone::Accent);
    // Index 7 is "delete" in the owner's list checked above, so a new entry ahead of it shifts
    // this number.
    EXPECT_EQ(entries[7].label, QStringLiteral("Удалить сервер"));
    EXPECT_EQ(entries[7].tone, mobile::GuildMenuEntry::Tone::Danger);
}

TEST(MobilePagesRules, BadgesCoversAccentsAndTiles)
{
    struct Badge
    {
        int unread, mentions;
        QString text;
    };
    const Badge badges[] = {{60, 45, "99+"}, {3, 1, "4"}, {0, 0, ""}, {99, 0, "99"}, {100, 0, "99+"}};
    // Unread messages and mentions are added first and cut afterwards: 60 + 45 = 105 gives "99+",
    // 99 is still printed and 100 is not. A sum of 0 gives an empty text, which means no badge.
    for (const Badge &b : badges)
        EXPECT_EQ(mobile::MobilePagesLook::guildIconBadge(b.unread, b.mentions), b.text)
            << b.unread << "+" << b.mentions;

    // The two fallback colours for the cover. A stored gradient is passed through untouched, while
    // a plain colour or nothing at all is replaced by a gradient between these two.
    const QColor a = QColor::fromRgba(0xFF101010), b = QColor::fromRgba(0xFF202020);
    EXPECT_EQ(mobile::profileCoverCss(QStringLiteral("linear-gradient(90deg,#000,#fff)"), a, b),
        QStringLiteral("linear-gradient(90deg,#000,#fff)"));
    EXPECT_EQ(mobile::profileCoverCss(QStringLiteral("#123456"), a, b),
        QStringLiteral("linear-gradient(135deg,#101010,#202020)"));
    EXPECT_EQ(mobile::profileCoverCss(QString(), a, b), QStringLiteral("linear-gradient(135deg,#101010,#202020)"));

    // Colours compare by all 32 bits: a swatch is never marked by a translucent copy of itself.
    EXPECT_TRUE(mobile::accentMarked(QColor::fromRgba(0xFF7C5CFF), QColor(QStringLiteral("#7C5CFF"))));
    EXPECT_FALSE(mobile::accentMarked(QColor::fromRgba(0xFF7C5CFF), QColor::fromRgba(0x807C5CFF)));
    // The extra accent must differ from every swatch, or choosing it would put a check mark on one
    // of them.
    for (const QColor &swatch : mobile::accentSwatches())
        EXPECT_FALSE(mobile::accentMarked(swatch, mobile::kMoreAccent));

    const auto dark = mobile::wallpaperTiles(true), light = mobile::wallpaperTiles(false);
    ASSERT_EQ(dark.size(), 6u);
    // One comparison covers both directions: the mono tile must differ between the themes and each
    // other tile must be the same in both.
    for (size_t i = 0; i < dark.size(); ++i)
        EXPECT_EQ(dark[i] == light[i], dark[i].id != QLatin1String("mono")) << dark[i].id.toStdString();

    // The handles come out without their @ sign and separators. An empty text gives an empty list,
    // not a list with one empty handle.
    EXPECT_EQ(mobile::MobilePagesLook::handlesOf(QStringLiteral("@anna, @anna_2")), (QStringList{"anna", "anna_2"}));
    EXPECT_TRUE(mobile::MobilePagesLook::handlesOf(QString()).isEmpty());
}

// ---- the channel pane's model

class MobileGuildsModel : public AppStateTest
{
protected:
    // Answers the guild requests from memory and logs them in calls. The state holds a plain
    // pointer to it, so it has to be detached before the fixture goes.
    FakeGuilds fake;

    void SetUp() override
    {
        AppStateTest::SetUp();
        app->guilds()->setBackend(&fake);
    }
    void TearDown() override
    {
        // Requests still queued are allowed to finish while the fake is attached. Only then is it
        // taken away, and the application state is torn down last.
        QCoreApplication::processEvents();
        app->guilds()->setBackend(nullptr);
        AppStateTest::TearDown();
    }
    // Builds a channel of guild "g1". Its id gets the "gch_" prefix but its name does not, and an
    // empty parent puts it outside any category. The position counts within its own category.
    static model::Chat channel(const char *id, const char *parent, qint64 position, const char *kind = "guild_text")
    {
        model::Chat c = FakeGuilds::channel(
            QStringLiteral("g1"), QStringLiteral("gch_") + QString::fromLatin1(id), QString::fromLatin1(kind));
        c.name = QString::fromLatin1(id);
        c.parentId = QString::fromLatin1(parent);
        c.position = position;
        return c;
    }
    // Two categories: "c1" with three text channels, "c2" with a quiet, an unread, a muted and two voice
    // channels; one channel outside any category. The user manages channels.
    static model::GuildSnapshot guild(bool manage = true)
    {
        model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("g1"));
        // The categories are listed in the wrong order on purpose: "c2" has position 2 and "c1"
        // position 1, so rows in the right order prove that positions are followed.
        s.categories
            = {{QStringLiteral("c2"), QStringLiteral("Second"), 2}, {QStringLiteral("c1"), QStringLiteral("First"), 1}};
        s.channels = {channel("x", "c1", 0), channel("y", "c1", 1), channel("z", "c1", 2), channel("top", "", 0),
            channel("quiet", "c2", 0), channel("news", "c2", 1, "guild_news"), channel("muted", "c2", 2),
            channel("voiceOn", "c2", 3, "guild_voice"), channel("voiceOff", "c2", 4, "guild_voice")};
        // Index 5 is "news" and 6 is "muted" in the list above. Inserting a channel before them
        // shifts these numbers and the meaning of the tests.
        s.channels[5].unread = 2;
        s.channels[6].unread = 9;
        s.channels[6].mute = true;
        // The right is set on channel "x" alone, yet with it the tests expect "top", "y" and "z"
        // to be draggable too: one such channel is enough.
        if (manage)
            s.channels[0].myPerms |= state::guildbits::kManageChannels;
        return s;
    }
    // The order matters: the fake must know the guild before sync fetches the list, and the state
    // must have the list before it can open the guild.
    void open(const model::GuildSnapshot &s)
    {
        fake.add(s);
        run(app->guilds()->sync());
        run(app->guilds()->openGuild(s.guild.id, false));
    }
    // A role of every row; channel ids without their "gch_" prefix.
    static QStringList rows(
        const mobile::MobileGuildsChannelModel &m, int role = mobile::MobileGuildsChannelModel::RowIdRole)
    {
        QStringList out;
        // Only a prefix at the very start is cut, so category ids and the texts of other roles
        // pass through as they are.
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.index(i).data(role).toString().remove(QRegularExpression(QStringLiteral("^gch_")));
        return out;
    }
    // Gives the place among the rows shown now, or -1 for a channel hidden by folding. It must be
    // asked again after every fold or move.
    static int rowOf(const mobile::MobileGuildsChannelModel &m, const QString &name)
    {
        return int(rows(m).indexOf(name));
    }
};

TEST_F(MobileGuildsModel, GroupsFoldingAndReorderRights)
{
    FakePort port;
    auto *voice = new state::GuildVoice(port.hooks());
    voice->attach(*app->guilds(), *app->nav(), *app->overlays());
    // Locals go in reverse order: the tester and the model first, then this guard deletes the
    // voice object, and last goes the port whose hooks it was built on.
    const auto gone = qScopeGuard([&] { delete voice; });

    mobile::MobileGuildsChannelModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setApp(app.get());
    // With the state still unsynced there is neither a guild to list nor one to show.
    EXPECT_FALSE(m.anyGuild());
    EXPECT_FALSE(m.hasGuild());
    open(guild());
    EXPECT_TRUE(m.hasGuild());
    // Puts Bob into "voiceOn". Without somebody in it the channel would be hidden when its
    // category is folded below.
    voice->onVoiceState(model::VoiceState{
        QStringLiteral("gch_voiceOn"), QStringLiteral("u2"), true, false, false, QStringLiteral("Bob"), {}});

    // Channels without a category come first although "top" is fourth in the snapshot. Then each
    // category header is followed by its channels by position.
    EXPECT_EQ(
        rows(m), (QStringList{"top", "c1", "x", "y", "z", "c2", "quiet", "news", "muted", "voiceOn", "voiceOff"}));
    // Headers have an empty group just like channels outside any category. Only channels inside a
    // category name it.
    EXPECT_EQ(rows(m, mobile::MobileGuildsChannelModel::GroupRole),
        (QStringList{"", "", "c1", "c1", "c1", "", "c2", "c2", "c2", "c2", "c2"}));
    const int news = rowOf(m, QStringLiteral("news"));
    EXPECT_EQ(m.index(news).data(mobile::MobileGuildsChannelModel::BadgeRole).toString(), QStringLiteral("2"));
    EXPECT_TRUE(m.index(news).data(mobile::MobileGuildsChannelModel::UnreadRole).toBool());
    const int muted = rowOf(m, QStringLiteral("muted"));
    // Nine unread messages are waiting here, but muting suppresses both the badge and the unread
    // look.
    EXPECT_EQ(m.index(muted).data(mobile::MobileGuildsChannelModel::BadgeRole).toString(), QString());
    EXPECT_FALSE(m.index(muted).data(mobile::MobileGuildsChannelModel::UnreadRole).toBool());

    // A folded category keeps its occupied voice channel and its unread channel that is not muted.
    m.toggleCategory(QStringLiteral("c2"));
    // "quiet" has nothing new, "muted" is silenced and "voiceOff" is empty, so these three go.
    // "news" has 2 unread and "voiceOn" has Bob, so they stay under the header.
    EXPECT_EQ(rows(m), (QStringList{"top", "c1", "x", "y", "z", "c2", "news", "voiceOn"}));

    // Nothing drags outside reorder mode; in it, every channel but those shown under a folded category.
    const auto draggable = [&] {
        QStringList out;
        // Only channels are draggable, so cutting four characters removes exactly their "gch_"
        // prefix. A draggable header would show up here as a mangled name.
        for (int i = 0; i < m.rowCount(); ++i)
            if (m.index(i).data(mobile::MobileGuildsChannelModel::DraggableRole).toBool())
                out << m.index(i).data(mobile::MobileGuildsChannelModel::RowIdRole).toString().mid(4);
        return out;
    };
    EXPECT_TRUE(draggable().isEmpty());
    // Entered through the menu key, the way the view does it.
    m.runMenuEntry(QStringLiteral("reorder"));
    EXPECT_TRUE(m.reorderMode());
    // "news" and "voiceOn" are visible but stand under a folded category, where the hidden
    // channels between them would make the new order unclear.
    EXPECT_EQ(draggable(), (QStringList{"top", "x", "y", "z"}));
    // A row never crosses into another group, nor into a folded one.
    EXPECT_FALSE(m.dropRow(rowOf(m, QStringLiteral("x")), rowOf(m, QStringLiteral("top")), false));
    EXPECT_FALSE(m.dropRow(rowOf(m, QStringLiteral("x")), rowOf(m, QStringLiteral("news")), false));
    // The log entries hold a name and arguments, so the whole log is searched for the name. A
    // refused drop must send nothing.
    EXPECT_FALSE(fake.calls.join(u';').contains(QStringLiteral("reorderChannels")));

    // The first of three dropped below the last: the group's order becomes second, third, first.
    EXPECT_TRUE(m.dropRow(rowOf(m, QStringLiteral("x")), rowOf(m, QStringLiteral("z")), true));
    // The request runs asynchronously and reaches the fake only once events are processed.
    QCoreApplication::processEvents();
    // The whole group is sent, not just the moved channel: each part is a channel, its category
    // and its new position, numbered again from 0.
    EXPECT_EQ(fake.calls.last(), QStringLiteral("reorderChannels g1 gch_y/c1/0,gch_z/c1/1,gch_x/c1/2"));
    EXPECT_EQ(rows(m), (QStringList{"top", "c1", "y", "z", "x", "c2", "news", "voiceOn"}));
    // Dropped where it already is: nothing is sent.
    const qsizetype sent = fake.calls.size();
    // The return value says whether anything was moved, and the unchanged log size confirms that
    // no request went out.
    EXPECT_FALSE(m.dropRow(rowOf(m, QStringLiteral("y")), rowOf(m, QStringLiteral("y")), true));
    EXPECT_EQ(fake.calls.size(), sent);
}

TEST_F(MobileGuildsModel, WithoutTheManageRightNothingDragsAndTheMenuIsShort)
{
    mobile::MobileGuildsChannelModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setApp(app.get());
    open(guild(false));
    // Set directly, since the menu of a user without the right has no entry for it. The mode alone
    // must not make a row draggable.
    m.setReorderMode(true);
    for (int i = 0; i < m.rowCount(); ++i)
        EXPECT_FALSE(m.index(i).data(mobile::MobileGuildsChannelModel::DraggableRole).toBool()) << i;
    // The same drop that succeeds for a manager in the test above, so only the missing right can
    // be the reason for the refusal.
    EXPECT_FALSE(m.dropRow(rowOf(m, QStringLiteral("x")), rowOf(m, QStringLiteral("z")), true));
    QStringList keys;
    for (const QVariant &e : m.menuEntries())
        keys << e.toMap().value(QStringLiteral("key")).toString();
    EXPECT_EQ(keys, (QStringList{"members", "leave", "archive"}));

    // Archived, the guild still counts: the tab keeps the rail (with only its create button).
    app->guilds()->archiveGuild(QStringLiteral("g1"));
    EXPECT_TRUE(m.anyGuild());
    EXPECT_FALSE(m.hasGuild());
}

// ---- the pages in a real window

class MobilePagesView : public MobileGuildsModel
{
protected:
    // Held by pointers so that TearDown can destroy them in a chosen order, between checks and
    // before the application state goes.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QmlWarnings> warnings;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        MobileGuildsModel::SetUp();
        engine = std::make_unique<QQmlEngine>();
        warnings = std::make_unique<QmlWarnings>(*engine);
        common::AppEnv::of(engine.get())->setAppState(app.get());
        // Without animations a page reaches its final look within the short wait of settle().
        app->settings()->setReduceMotion(true);
        window = std::make_unique<QQuickWindow>();
    }
    void TearDown() override
    {
        // The page goes first, while its engine and the state are still alive. The warnings are
        // read after that, so those raised while the page is being destroyed fail the test too.
        root.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        window.reset();
        // The engine's environment lets go of the state before the base class destroys it.
        common::AppEnv::of(engine.get())->setAppState(nullptr);
        engine.reset();
        MobileGuildsModel::TearDown();
    }
    // Creates a page, puts it into the window at the given size and returns once it is on screen.
    // Its assertions end only this helper, so a page that fails to load leaves root empty for the
    // rest of the test.
    void show(const char *file, QVariantMap properties = {}, QSize size = QSize(420, 800))
    {
        QQmlComponent component(
            engine.get(), QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/") + QLatin1String(file)));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The pointer owns the page, since the visual parent set below does not. Properties are
        // given at creation, so the page's first bindings already see them.
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(root);
        window->resize(size);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(size));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void settle()
    {
        // One round may not be enough: a handled event can post another, such as a queued signal
        // that starts a request.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Processing events from outside a running loop leaves deferred deletions waiting. Sending
        // them by hand removes closed popups and old delegates, which a later lookup might
        // otherwise still find.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(30);
    }
    // Finds only visible items, so a null result stands for "not shown", whether the item is
    // hidden or was not created at all.
    QQuickItem *item(const QString &name) const { return findVisibleItem(window->contentItem(), name); }
    QPoint centre(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Clicks the middle of a visible item and lets the page react before returning, so the caller
    // can check the outcome on the next line.
    void tap(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        waitForFrame(window.get());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(target));
        settle();
    }
    void tapText(const QString &text)
    {
        QQuickItem *target = findText(window->contentItem(), text);
        ASSERT_TRUE(target) << text.toStdString();
        waitForFrame(window.get());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(target));
        settle();
    }
    // Scrolls the page's list until the item is in the window.
    void bringIntoView(const char *scroll, const QString &name)
    {
        auto *flick = item(QLatin1String(scroll));
        ASSERT_TRUE(flick);
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        // The offset is measured from the top of the viewport, so the current scroll position has
        // to be added to it. With a viewport of 700, a position of 0 and an item at 900, the list
        // scrolls to 900 − 350 = 550 and the item's top lands in the middle.
        const double y = target->mapToItem(flick, QPointF(0, 0)).y();
        // Content shorter than the viewport would give a negative limit, and std::clamp needs its
        // upper bound to be no less than the lower one.
        const double max = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        const double now = flick->property("contentY").toDouble();
        flick->setProperty("contentY", std::clamp(now + y - flick->height() / 2, 0.0, max));
        settle();
    }
};

TEST_F(MobilePagesView, AppearanceChoicesChangeTheSettings)
{
    state::SettingsState *settings = app->settings();
    show("MobileAppearance.qml");
    QSignalSpy back(root.get(), SIGNAL(closeRequested()));

    // With no accent stored, the first swatch is the current one.
    EXPECT_FALSE(settings->hasAccent());
    // Every swatch has its own check mark, hidden or not, so the mark is looked up regardless of
    // visibility and then asked whether it shows.
    EXPECT_TRUE(findItem(item(QStringLiteral("appearanceAccent_0")), QStringLiteral("swatchCheck"))->isVisible());

    tap(QStringLiteral("appearanceTheme_light"));
    EXPECT_EQ(settings->themeMode(), QStringLiteral("light"));
    tap(QStringLiteral("appearanceTheme_dark"));
    EXPECT_EQ(settings->themeMode(), QStringLiteral("dark"));

    tap(QStringLiteral("appearanceGlass_2"));
    EXPECT_EQ(settings->variant(), 2);
    EXPECT_TRUE(item(QStringLiteral("appearanceGlass_2"))->property("selected").toBool());
    settings->setVariant(5); // a stored variant out of range marks no card
    settle();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(item(QStringLiteral("appearanceGlass_%1").arg(i))->property("selected").toBool()) << i;

    // Clicks go to window coordinates, so a swatch below the visible part has to be scrolled in
    // first.
    bringIntoView("appearanceScroll", QStringLiteral("appearanceAccent_2"));
    tap(QStringLiteral("appearanceAccent_2"));
    // Compared with the alpha byte included: the stored accent must be fully opaque.
    EXPECT_EQ(settings->accent().rgba(), 0xFF5C6CFFu);
    EXPECT_TRUE(findItem(item(QStringLiteral("appearanceAccent_2")), QStringLiteral("swatchCheck"))->isVisible());
    EXPECT_FALSE(findItem(item(QStringLiteral("appearanceAccent_0")), QStringLiteral("swatchCheck"))->isVisible());
    tap(QStringLiteral("appearanceAccentMore"));
    EXPECT_EQ(settings->accent().rgba(), 0xFFA855F7u);
    // The extra accent is none of the five swatches, so each of them has to lose its mark.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(
            findItem(item(QStringLiteral("appearanceAccent_%1").arg(i)), QStringLiteral("swatchCheck"))->isVisible())
            << i;

    // A built-in wallpaper drops the own photo, and with it the control that removes it.
    settings->setChatBackground(QStringLiteral("/uploads/wall.jpg"));
    settle();
    bringIntoView("appearanceScroll", QStringLiteral("appearanceWall_blue"));
    EXPECT_TRUE(item(QStringLiteral("appearanceClearPhoto")));
    tap(QStringLiteral("appearanceWall_blue"));
    EXPECT_EQ(settings->wall(), QStringLiteral("blue"));
    // Choosing the tile clears the stored photo in the settings as well, not just on the page.
    EXPECT_TRUE(settings->wallImage().isEmpty());
    EXPECT_FALSE(item(QStringLiteral("appearanceClearPhoto")));
    EXPECT_TRUE(item(QStringLiteral("appearanceWall_blue"))->property("selected").toBool());

    // The mono tile follows the theme.
    const auto monoCss = [&] {
        return findItem(item(QStringLiteral("appearanceWall_mono")), QStringLiteral("tileGradient"))
            ->property("css")
            .toString();
    };
    // The dark theme is in force here because its card was tapped last.
    const QString darkMono = monoCss();
    settings->applyThemeMode(QStringLiteral("light"));
    // The theme change takes time, so the tile is read only after the switch is reported as
    // finished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settings->switching(); }, 3000));
    settle();
    EXPECT_NE(monoCss(), darkMono);

    // The slider: a tap at a quarter of its width asks for 0.95, at its right end for 1.3.
    bringIntoView("appearanceScroll", QStringLiteral("appearanceFontSlider"));
    QQuickItem *slider = item(QStringLiteral("appearanceFontSlider"));
    ASSERT_TRUE(slider);
    // Turns a share of the slider's width into a window point at half its height.
    const auto at = [&](double fraction) {
        return slider->mapToScene(QPointF(slider->width() * fraction, slider->height() / 2)).toPoint();
    };
    // 0.85 + 0.25 × 0.45 = 0.9625, and the nearest step is 0.95.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at(0.25));
    settle();
    EXPECT_DOUBLE_EQ(settings->fontScale(), 0.95);
    // Just inside the right edge, since a point at the full width would lie outside the item. 0.85
    // + 0.99 × 0.45 = 1.2955 still rounds to 1.3.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at(0.99));
    settle();
    EXPECT_DOUBLE_EQ(settings->fontScale(), 1.3);
    // At the largest scale the knob's left edge stands 18 short of the slider's right end, so the
    // knob's place follows the stored scale and not the click.
    EXPECT_NEAR(findItem(slider, QStringLiteral("sliderKnob"))->x(), slider->width() - 18, 0.5);

    tap(QStringLiteral("appearanceBack"));
    EXPECT_EQ(back.count(), 1);
}

TEST_F(MobilePagesView, ProfileWithoutHandleOrPhotoOffersNothingToCopyOrView)
{
    // No username and no avatar are set, which is what the checks below depend on. The bio is
    // three spaces, so it is not empty.
    model::AuthUser user;
    user.name = QStringLiteral("Anna Berg");
    user.bio = QStringLiteral("   ");
    app->ownProfile()->hydrate(user);
    show("MobileProfile.qml", {{QStringLiteral("bottomPadding"), 40}});

    EXPECT_FALSE(item(QStringLiteral("profileHandle")));
    EXPECT_FALSE(item(QStringLiteral("profileUsernames")));
    EXPECT_TRUE(item(QStringLiteral("profileNoHandle")));
    // A bio of spaces is shown as it is.
    EXPECT_EQ(item(QStringLiteral("profileBio"))->property("text").toString(), QStringLiteral("   "));
    // The tab form has neither back nor edit button.
    EXPECT_FALSE(item(QStringLiteral("profileBack")));
    EXPECT_FALSE(item(QStringLiteral("profileEdit")));

    // With no photo there is nothing to view, and the tap must not answer with a toast either.
    tap(QStringLiteral("profileAvatar"));
    EXPECT_FALSE(app->viewer()->isOpen());
    EXPECT_TRUE(app->toast().isEmpty());

    // An empty status still shows its placeholder, which opens the picker.
    tap(QStringLiteral("profileStatus"));
    EXPECT_TRUE(app->stickers()->emojiStatusPickerOpen());
}

TEST_F(MobilePagesView, ProfileSlideInCopiesTheLinkAndOpensTheEditor)
{
    // The counterpart of the test above: a handle, a second username and a photo, but no bio.
    model::AuthUser user;
    user.id = QStringLiteral("u1");
    user.name = QStringLiteral("Anna Berg");
    user.username = QStringLiteral("anna");
    user.usernames = {QStringLiteral("anna"), QStringLiteral("anna_b")};
    user.avatarUrl = QStringLiteral("/uploads/a.jpg");
    app->ownProfile()->hydrate(user);
    show("MobileProfile.qml", {{QStringLiteral("backShown"), true}, {QStringLiteral("gestureRight"), 30}});
    QSignalSpy back(root.get(), SIGNAL(closeRequested()));

    EXPECT_EQ(item(QStringLiteral("profileHandle"))->property("text").toString(), QStringLiteral("@anna"));
    // A missing bio gets the placeholder text, unlike the bio of spaces, which is shown as it
    // stands.
    EXPECT_EQ(item(QStringLiteral("profileBio"))->property("text").toString(), QStringLiteral("Не указано"));
    // The main handle is left out of the list of further names, as it already has a line of its
    // own.
    EXPECT_TRUE(findText(item(QStringLiteral("profileUsernames")), QStringLiteral("а также @anna_b")));
    // The edit button keeps clear of the right gesture zone.
    QQuickItem *edit = item(QStringLiteral("profileEdit"));
    ASSERT_TRUE(edit);
    // The window is 420 wide: 30 for the gesture zone and a margin of 12 leave the button's right
    // edge at 378.
    EXPECT_DOUBLE_EQ(edit->mapToScene(QPointF(edit->width(), 0)).x(), 420 - 30 - 12);

    tap(QStringLiteral("profileHandle"));
    EXPECT_EQ(app->toast(), QStringLiteral("Ссылка скопирована"));
    tap(QStringLiteral("profileAvatar"));
    // Only the profile page is loaded in this window, so the opened viewer covers nothing and the
    // next taps still land.
    EXPECT_TRUE(app->viewer()->isOpen());
    tap(QStringLiteral("profileEdit"));
    EXPECT_TRUE(app->ownProfile()->editOpen());
    tap(QStringLiteral("profileBack"));
    EXPECT_EQ(back.count(), 1);
}

TEST_F(MobilePagesView, GuildsEmptyStateOffersCreateAndJoin)
{
    show("MobileGuilds.qml");
    ASSERT_TRUE(item(QStringLiteral("guildsEmpty")));
    tap(QStringLiteral("guildsJoin"));
    EXPECT_TRUE(app->guilds()->createOpen());
    // Both buttons open the same dialog. This flag is what tells joining from creating.
    EXPECT_TRUE(app->guilds()->createJoin());
    // Closed in between, so the second check cannot pass on the dialog left open by the first
    // button.
    app->guilds()->closeCreate();
    tap(QStringLiteral("guildsCreate"));
    EXPECT_TRUE(app->guilds()->createOpen());
    EXPECT_FALSE(app->guilds()->createJoin());
}

TEST_F(MobilePagesView, GuildsRailChannelsMenuAndReorder)
{
    model::GuildSnapshot g1 = guild();
    g1.guild.iAmOwner = true;
    model::GuildSnapshot g2 = FakeGuilds::snapshotOf(QStringLiteral("g2"), QStringLiteral("Second guild"));
    g2.channels[1].unread = 60;
    // 60 unread and 45 mentions make 105, which the rail icon shows as "99+".
    g2.channels[1].mentionCount = 45;
    g2.guild.iconUrl = QStringLiteral("/uploads/icon.png"); // never loads here: no media cache
    // Added before open(), whose sync fetches whatever the fake holds at that time. Added later,
    // the second guild would be missing from the rail.
    fake.add(g2);
    open(g1);
    // Kept to prove that switching guilds leaves the active chat alone.
    const QString before = app->nav()->active();
    show("MobileGuilds.qml", {{QStringLiteral("topInset"), 0}, {QStringLiteral("bottomInset"), 20}});
    QSignalSpy opened(root.get(), SIGNAL(channelOpened(QString)));

    EXPECT_EQ(
        findItem(item(QStringLiteral("guildIcon_g2")), QStringLiteral("guildIconBadge"))->property("visible"), true);
    EXPECT_TRUE(findText(item(QStringLiteral("guildIcon_g2")), QStringLiteral("99+")));
    // An icon that does not load shows the initials without the gradient.
    EXPECT_FALSE(findItem(item(QStringLiteral("guildIcon_g2")), QStringLiteral("guildIconGradient"))->isVisible());
    EXPECT_TRUE(findItem(item(QStringLiteral("guildIcon_g2")), QStringLiteral("guildIconInitials"))->isVisible());
    EXPECT_TRUE(findItem(item(QStringLiteral("guildIcon_g1")), QStringLiteral("guildIconGradient"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("guildsTitle"))->property("text").toString(), QStringLiteral("Guild"));

    // Choosing another guild shows its channels but opens no chat.
    tap(QStringLiteral("guildIcon_g2"));
    // The switch is asynchronous, so the new guild is waited for before the pane is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->guilds()->activeGuildIdText() == QLatin1String("g2"); }, 2000));
    settle();
    EXPECT_EQ(item(QStringLiteral("guildsTitle"))->property("text").toString(), QStringLiteral("Second guild"));
    EXPECT_EQ(app->nav()->active(), before);
    // The corner radius of 14 is the look of the icon of the chosen guild.
    EXPECT_EQ(
        findItem(item(QStringLiteral("guildIcon_g2")), QStringLiteral("guildIconFrame"))->property("radius").toDouble(),
        14.0);

    tap(QStringLiteral("guildIcon_g1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->guilds()->activeGuildIdText() == QLatin1String("g1"); }, 2000));
    settle();
    // A muted channel with unread messages has no pill and a regular name.
    auto *muted = item(QStringLiteral("guildsChannel_gch_muted"));
    ASSERT_TRUE(muted);
    EXPECT_FALSE(findItem(muted, QStringLiteral("guildsChannelPill"))->isVisible());
    EXPECT_TRUE(
        findItem(item(QStringLiteral("guildsChannel_gch_news")), QStringLiteral("guildsChannelPill"))->isVisible());

    // A tap on a channel opens it through the guild state.
    tap(QStringLiteral("guildsChannel_gch_news"));
    // Only now does the active chat change, and the page reports the channel once so that its
    // owner can show it.
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_news"));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toString(), QStringLiteral("gch_news"));

    // A category header folds its channels.
    tap(QStringLiteral("guildsCategory_c1"));
    // Folding is kept in the guild state by guild and category, so it does not depend on the page
    // staying open.
    EXPECT_TRUE(app->guilds()->isCollapsed(QStringLiteral("g1"), QStringLiteral("c1")));
    EXPECT_FALSE(item(QStringLiteral("guildsChannel_gch_x")));
    tap(QStringLiteral("guildsCategory_c1"));
    EXPECT_TRUE(item(QStringLiteral("guildsChannel_gch_x")));

    // The menu: the owner's entries; a tap outside closes it.
    tap(QStringLiteral("guildsMenuButton"));
    ASSERT_TRUE(item(QStringLiteral("guildsMenu")));
    EXPECT_TRUE(item(QStringLiteral("guildsMenu_delete")));
    EXPECT_FALSE(item(QStringLiteral("guildsMenu_leave")));
    // A point 300 below the middle of the channel list, away from the menu.
    const QPoint outside = centre(item(QStringLiteral("guildsChannelList"))) + QPoint(0, 300);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, outside);
    settle();
    EXPECT_FALSE(item(QStringLiteral("guildsMenu")));

    // The title opens the same menu as the button. Choosing an entry closes it again without a tap
    // outside.
    tap(QStringLiteral("guildsTitle"));
    tap(QStringLiteral("guildsMenu_members"));
    EXPECT_TRUE(app->guilds()->membersSheetOpen());
    EXPECT_FALSE(item(QStringLiteral("guildsMenu")));
    app->guilds()->closeMembersSheet();

    // Reorder mode: a long press picks "x" up, the release below "z" drops it there.
    tap(QStringLiteral("guildsMenuButton"));
    tap(QStringLiteral("guildsMenu_reorder"));
    ASSERT_TRUE(item(QStringLiteral("guildsReorderDone")));
    QQuickItem *x = item(QStringLiteral("guildsChannel_gch_x"));
    QQuickItem *z = item(QStringLiteral("guildsChannel_gch_z"));
    ASSERT_TRUE(x && z);
    const QPoint from = centre(x);
    // 80% down the row, in its lower half, so the drop counts as below "z" and not above it.
    const QPoint to = z->mapToScene(QPointF(z->width() / 2, z->height() * 0.8)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    QTest::qWait(1000); // past the long-press time
    // The last of the five steps lands exactly on the target. The moves in between let the page
    // follow the drag before the release.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(window.get(), from + (to - from) * step / 5);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
    settle();
    // The request is the same as in the model's test: second, third, first, numbered from 0. The
    // log is searched rather than its last entry read, as the page may send other requests as
    // well.
    EXPECT_TRUE(fake.calls.contains(QStringLiteral("reorderChannels g1 gch_y/c1/0,gch_z/c1/1,gch_x/c1/2")))
        << fake.calls.join(u'\n').toStdString();
    EXPECT_EQ(app->nav()->active(), QStringLiteral("gch_news")); // no channel opened by the drag

    // Reorder mode belongs to the pane, not to a guild: another guild keeps it.
    tap(QStringLiteral("guildIcon_g2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->guilds()->activeGuildIdText() == QLatin1String("g2"); }, 2000));
    settle();
    EXPECT_TRUE(item(QStringLiteral("guildsReorderDone")));
    // Back to the first guild, because the menu steps below archive the one that is open.
    tap(QStringLiteral("guildIcon_g1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->guilds()->activeGuildIdText() == QLatin1String("g1"); }, 2000));
    settle();

    tap(QStringLiteral("guildsReorderDone"));
    // Leaving reorder mode brings the menu button back.
    EXPECT_TRUE(item(QStringLiteral("guildsMenuButton")));

    tap(QStringLiteral("guildsMenuButton"));
    tap(QStringLiteral("guildsMenu_archive"));
    EXPECT_TRUE(app->guilds()->archivedIds().contains(QStringLiteral("g1")));
    // Archiving takes effect at once, without a confirmation, and removes the guild's icon from
    // the rail.
    EXPECT_FALSE(item(QStringLiteral("guildIcon_g1")));
}

TEST_F(MobilePagesView, AppBarButtonsAndGestureInset)
{
    show("MobileAppBar.qml",
        {{QStringLiteral("title"), QStringLiteral("Профиль")},
            {QStringLiteral("trailingIcon"), QStringLiteral("M4 4h1")}, {QStringLiteral("gestureRight"), 40},
            {QStringLiteral("topInset"), 20}});
    // One spy for each button, so a tap that triggers the wrong action shows up in both counts.
    QSignalSpy menu(root.get(), SIGNAL(menuTapped()));
    QSignalSpy trailing(root.get(), SIGNAL(trailingTapped()));
    tap(QStringLiteral("appBarMenu"));
    tap(QStringLiteral("appBarTrailing"));
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(trailing.count(), 1);
    QQuickItem *button = item(QStringLiteral("appBarTrailing"));
    // 420 − 40 = 380: the button ends exactly where the gesture zone begins, with no further
    // margin.
    EXPECT_DOUBLE_EQ(button->mapToScene(QPointF(button->width(), 0)).x(), 420 - 40);
    // The top inset of 20 plus 8 above the button.
    EXPECT_DOUBLE_EQ(button->mapToScene(QPointF(0, 0)).y(), 28);
}

} // namespace
