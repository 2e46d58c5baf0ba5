// The profile dialog in a real window: a person's card with the shared media, the item menu from a right
// click, the selection bar, the QR card, and closing by the cross; the pinned-track row.
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/SettingsState.h"
#include "support/QmlHarness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Loads the profile, chat information and pinned-track layers into real windows over an in-memory
// application state, and checks what a user would see and click. Each test fills the chat list,
// history or user cache first, then creates the QML root, shows the window and opens the dialog
// through the state. Items are looked up by object name among the visible ones, clicked at their
// centres, and the effect is read back from the state or the item tree. QML warnings are collected
// from before the component loads, and a single one fails the test at its end. The account here is
// a fixed signed-in user.
class Account : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("me"); }
    QString userName() const override { return QStringLiteral("Алиса"); }
    qint64 writeUntilMs() const override { return 0; }
};

// The state of the signed-in user for a view.
struct OwnApp
{
    // The ports keep a pointer to the account, so the account has to outlive the state built from
    // them.
    static state::AppState::Ports portsFor(Account &account)
    {
        state::AppState::Ports ports;
        ports.account = &account;
        return ports;
    }
    // Declared before the state on purpose: members are initialised in this order, and the state's
    // initialiser already takes the account's address.
    Account account;
    state::AppState app{portsFor(account)};
};

// The user's direct chat with Boris in the chat list.
void listChatWithBoris(state::AppState &app)
{
    // The chat id is also the key under which the tests store the message history, and peerId ties
    // the chat to the user whose profile is opened. Both must match, or the dialog would find no
    // media.
    model::Chat dm;
    dm.id = QStringLiteral("dm_me_u2");
    dm.name = QStringLiteral("Борис");
    dm.peerId = QStringLiteral("u2");
    app.chatList()->setChats({dm});
}

// The first visible item under root (by the item tree: list delegates have no object parent) that matches.
QQuickItem *visibleWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    // isVisible() is the effective visibility, so a hidden item rules out its whole subtree and
    // the search can stop here.
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    // Depth first, with a parent tested before its children; the first match in child order wins.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleWhere(child, match))
            return found;
    return nullptr;
}

// Null means either absent or hidden. The tests use this both to wait for an item to appear and to
// check that it has gone.
QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
{
    return visibleWhere(root, [&name](QQuickItem *item) { return item->objectName() == name; });
}

// The item must not be null. Scene coordinates are the window's own, which is what QTest's mouse
// functions expect.
QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

TEST(ProfileModalView, CardMediaMenuSelectionAndQr)
{
    OwnApp user;
    state::AppState &app = user.app;
    listChatWithBoris(app);
    model::UserResult boris;
    boris.id = QStringLiteral("u2");
    boris.name = QStringLiteral("Борис Ковалёв");
    boris.bio = QStringLiteral("Горы");
    // The card is put in the cache under the same id that openProfile gets below, so the dialog
    // has the name and bio at hand.
    app.nav()->userCache().insert(boris.id, boris);
    state::MessageList list;
    for (int i = 1; i <= 4; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("m%1").arg(i);
        m->seq = i;
        // Only m4 is outgoing; m1 to m3 count as Boris's messages, which affects the entries of
        // the item menu.
        m->out = i == 4;
        model::MediaFile photo;
        photo.name = QStringLiteral("p%1.jpg").arg(i);
        photo.kind = QStringLiteral("photo");
        m->media = {photo};
        list.push_back(m);
    }
    app.history()->setList(QStringLiteral("dm_me_u2"), list);

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ProfileLayer.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 1400); // tall enough for the whole card
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1000, 1400));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    app.nav()->openProfile(QStringLiteral("Борис"), QStringLiteral("u2"));
    QQuickItem *modal = nullptr;
    // The assignment inside the condition keeps the found item, so the pointer is set as soon as
    // the wait succeeds. The other waits below work the same way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (modal = visibleNamed(root.get(), QStringLiteral("profileModal"))); }));
    EXPECT_EQ(app.profile()->items()->count(), 4);
    // The modal is found as soon as it is visible; the short wait gives its layout and delegates
    // time to settle before positions are used for clicks.
    QTest::qWait(50);
    EXPECT_TRUE(visibleNamed(modal, QStringLiteral("writeButton")));
    EXPECT_TRUE(visibleNamed(modal, QStringLiteral("bioRow")));
    EXPECT_TRUE(visibleNamed(modal, QStringLiteral("qrRow"))); // no handle: the QR row

    // A right click on the newest tile (Boris's own message is m3: three entries).
    QQuickItem *tile = visibleWhere(
        modal, [](QQuickItem *item) { return item->property("itemKey").toString() == QLatin1String("m3"); });
    ASSERT_TRUE(tile);
    QTest::mouseClick(&window, Qt::RightButton, {}, centre(tile));
    QQuickItem *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = visibleNamed(root.get(), QStringLiteral("menuPanel"))); }));
    EXPECT_EQ(menu->height(), 126);
    QQuickItem *select = visibleNamed(root.get(), QStringLiteral("menuSelect"));
    ASSERT_TRUE(select);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(select));
    EXPECT_TRUE(app.profile()->selecting());
    // The menu entry does not just switch the mode on: the item that was clicked is already
    // selected, hence one element.
    EXPECT_EQ(app.profile()->selectionLabel(), QStringLiteral("1 элемент"));
    QQuickItem *bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar = visibleNamed(root.get(), QStringLiteral("selectionBar"))); }));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(bar, QStringLiteral("selectionExit"))));
    // Leaving through the bar must end the selection in the state too, not only hide the bar.
    EXPECT_FALSE(app.profile()->selecting());

    // The QR card from the QR row's button, closed by its cross.
    QQuickItem *qrButton = visibleNamed(modal, QStringLiteral("qrButton"));
    ASSERT_TRUE(qrButton);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(qrButton));
    QQuickItem *qr = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (qr = visibleNamed(root.get(), QStringLiteral("qrCode"))); }));
    // Without a handle the code is built from the user id, here u2.
    EXPECT_EQ(qr->property("text").toString(), QStringLiteral("talvik://user/u2"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(root.get(), QStringLiteral("qrClose"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !visibleNamed(root.get(), QStringLiteral("qrCode")); }));

    // The banner's cross closes the dialog.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(modal, QStringLiteral("closeProfile"))));
    // The navigation state is checked rather than the item, so the close is known to have reached
    // the state.
    EXPECT_TRUE(app.nav()->modal().isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The name line and the info card by what the person's card holds: the emoji status after the name, the
// collectible badge only without further usernames (the service lists the main handle among them too), and the
// pinned track as a playable row.
TEST(ProfileModalView, StatusCollectibleAndTrackFollowTheCard)
{
    OwnApp user;
    state::AppState &app = user.app;
    listChatWithBoris(app);
    QStringList played;
    // Stands in for the player: it records "title|url" instead of playing, so one string shows
    // both arguments and their order.
    app.ownProfile()->setMusicPlayer([&](const QString &title, const QString &url) { played << title + u'|' + url; });
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ProfileLayer.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 1200);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1000, 1200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        const char *name;
        QString status;
        bool collectible;
        QStringList usernames;
        QString music;
        QString statusText; // "-": no badge
        bool collectibleShown;
        QString track; // empty: no track row
    };
    // In the first case the only entry of usernames repeats the main handle "boris", so it does
    // not count as a further one and the badge stays. In the second "bk" is a further one and
    // hides it. The custom emoji has an empty text but not "-": its item exists and keeps its
    // width although no glyph is shown. The music field holds the address and the title, separated
    // by a line break.
    const std::vector<Case> cases = {
        {"glyph, collectible repeated handle", QStringLiteral("😎"), true, {QStringLiteral("boris")}, {},
            QStringLiteral("😎"), true, {}},
        {"no status, further username", {}, true, {QStringLiteral("boris"), QStringLiteral("bk")}, {},
            QStringLiteral("-"), false, {}},
        {"another's custom emoji keeps its box", QStringLiteral("custom:ce_9"), false, {}, {}, QString(), false, {}},
        {"track with title", {}, false, {}, QStringLiteral("https://cdn.example/t.mp3\nSong"), QStringLiteral("-"),
            false, QStringLiteral("Song")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model::UserResult boris;
        boris.id = QStringLiteral("u2");
        boris.name = QStringLiteral("Борис");
        boris.username = QStringLiteral("boris");
        boris.usernames = c.usernames;
        boris.collectible = c.collectible;
        boris.emojiStatus = c.status;
        boris.profileMusic = c.music;
        // Every case uses the same id, so its card has to be in the cache before the profile is
        // opened.
        app.nav()->userCache().insert(boris.id, boris);
        app.nav()->openProfile(QStringLiteral("Борис"), QStringLiteral("u2"));
        QQuickItem *modal = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (modal = visibleNamed(root.get(), QStringLiteral("profileModal"))); }));
        QTest::qWait(30);
        QQuickItem *status = visibleNamed(modal, QStringLiteral("profileStatus"));
        // A missing item is mapped to "-" to tell it apart from an item that exists with an empty
        // text.
        EXPECT_EQ(status ? status->property("shownText").toString() : QStringLiteral("-"), c.statusText);
        if (status)
            EXPECT_EQ(status->width(), 26);
        EXPECT_EQ(visibleNamed(modal, QStringLiteral("profileCollectible")) != nullptr, c.collectibleShown);
        QQuickItem *label = visibleNamed(modal, QStringLiteral("musicLabel"));
        EXPECT_EQ(label ? label->property("text").toString() : QString(), c.track);
        if (label) {
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(modal, QStringLiteral("musicPlay"))));
            // The list is not cleared between cases; this holds because only the last case has a
            // track, so exactly one entry is expected.
            EXPECT_EQ(played, QStringList{QStringLiteral("Song|https://cdn.example/t.mp3")});
        }
        // The dialog must be gone before the next case opens its own, otherwise the next wait
        // would at once find the old one.
        app.nav()->closeModal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !visibleNamed(root.get(), QStringLiteral("profileModal")); }));
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

namespace {

// The delegates a list view holds now (those of its content item), by their item key.
QList<QQuickItem *> delegatesOf(QQuickItem *view)
{
    QList<QQuickItem *> out;
    // A null view, or one without a content item, gives an empty list.
    auto *content = view ? view->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return out;
    for (QQuickItem *child : content->childItems())
        if (!child->property("itemKey").toString().isEmpty())
            out.append(child);
    return out;
}

// Every delegate of the view stands where its model row belongs in the view's full-height box (the view's
// parent): row / perLine lines of `step` down. Gives the first misplaced key, else an empty text.
QString misplaced(QQuickItem *view, state::ProfileMediaModel *items, double step, int perLine)
{
    // Rebuilt on each call because a search or a change of tab gives the same key another row.
    QHash<QString, int> rowOf;
    for (int r = 0; r < items->rowCount(); ++r)
        rowOf.insert(items->data(items->index(r), state::ProfileMediaModel::KeyRole).toString(), r);
    for (QQuickItem *d : delegatesOf(view)) {
        const QString key = d->property("itemKey").toString();
        // A delegate whose key has left the model is reported as well: it would be a leftover from
        // before the list shrank.
        if (!rowOf.contains(key))
            return key + QStringLiteral(" (not in the model)");
        // Measured in the parent and not in the view, so the result holds even when the view
        // itself is moved or scrolled inside that box.
        const double y = d->mapToItem(view->parentItem(), QPointF(0, 0)).y();
        if (std::abs(y - (rowOf.value(key) / perLine) * step) > 0.5)
            return key + QStringLiteral(" at ") + QString::number(y);
    }
    // A view without delegates also ends here, so the callers check separately that some delegate
    // exists.
    return {};
}

} // namespace

// Two thousand photos and files: the grid and the lists make only the delegates around what the dialog
// shows, and those stand at their rows' places wherever the dialog is scrolled, also after a search that
// shrinks the list under the scrolled view.
TEST(ProfileModalView, LongMediaListsMakeOnlyTheShownDelegatesInPlace)
{
    OwnApp user;
    state::AppState &app = user.app;
    listChatWithBoris(app);
    constexpr int kCount = 2000;
    state::MessageList list;
    for (int i = 1; i <= kCount; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("p%1").arg(i);
        m->seq = i;
        model::MediaFile photo;
        photo.name = QStringLiteral("IMG_%1.jpg").arg(i);
        photo.kind = QStringLiteral("photo");
        // Landscape, portrait, and of a shape not known.
        photo.w = i % 3 == 0 ? 4000 : i % 3 == 1 ? 3000 : 0;
        // By the remainder of i: 1 gives 3000 x 4000, 2 gives 0 x 0, and 3 gives 4000 x 3000. The
        // expected decode sizes below rest on the same remainders.
        photo.h = i % 3 == 0 ? 3000 : i % 3 == 1 ? 4000 : 0;
        model::MediaFile doc;
        doc.name = QStringLiteral("doc_%1.pdf").arg(i);
        doc.kind = QStringLiteral("file");
        // Each message carries a photo and a file, so the photo tab and the files tab both hold
        // 2000 items with the same message keys.
        m->media = {photo, doc};
        list.push_back(m);
    }
    app.history()->setList(QStringLiteral("dm_me_u2"), list);

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ProfileLayer.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 800);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1000, 800));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    app.nav()->openProfile(QStringLiteral("Борис"), QStringLiteral("u2"));
    QQuickItem *modal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (modal = visibleNamed(root.get(), QStringLiteral("profileModal"))); }));
    QQuickItem *scroller = visibleNamed(modal, QStringLiteral("profileScroll"));
    QQuickItem *grid = visibleNamed(modal, QStringLiteral("mediaGrid"));
    ASSERT_TRUE(scroller && grid);
    state::ProfileMediaModel *items = app.profile()->items();
    ASSERT_EQ(items->count(), kCount);
    // Read from the grid, so the expected places follow its layout instead of a fixed number.
    const double cell = grid->property("cellHeight").toDouble();
    // The greatest scroll position is the content height less the visible height, and 0 when the
    // content is shorter than the view.
    const auto toBottom = [&] {
        scroller->setProperty(
            "contentY", std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
    };
    // The key's delegate, shown inside the dialog's scroller.
    const auto shownTile = [&](QQuickItem *view, const QString &key) -> QQuickItem * {
        // A key belongs to one delegate at most, so the first match decides. A delegate that
        // exists but has its centre outside the visible part counts as not shown, because a click
        // there would miss it.
        for (QQuickItem *d : delegatesOf(view)) {
            if (d->property("itemKey").toString() != key)
                continue;
            const QPointF at = d->mapToItem(scroller, QPointF(d->width() / 2, d->height() / 2));
            return at.y() > 0 && at.y() < scroller->height() ? d : nullptr;
        }
        return nullptr;
    };

    QTest::qWait(50);
    EXPECT_GT(delegatesOf(grid).size(), 0);
    // Pictures decode at the tile's size with the short side covering the tile; unknown shapes in full.
    for (QQuickItem *tile : delegatesOf(grid)) {
        // The leading "p" is cut off to get the message number back: "p42" gives 42.
        const int i = tile->property("itemKey").toString().mid(1).toInt();
        // Rounded up, so that a tile of fractional width is never covered by too few pixels.
        const int side = int(std::ceil(tile->width()));
        // A zero in one dimension lets Qt derive it from the picture's proportions. With a side of
        // 120, a 4000 x 3000 photo asks for height 120 and decodes to 160 x 120, enough to cover
        // the square tile.
        const QSize expected = i % 3 == 0 ? QSize(0, side) : i % 3 == 1 ? QSize(side, 0) : QSize(0, 0);
        QQuickItem *picture = findItem(tile, QStringLiteral("tilePicture"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->property("sourceSize").toSize(), expected) << i;
    }
    // The bound is loose on purpose in relation to the layout, but far below the 2000 rows that a
    // view without virtualisation would create.
    EXPECT_LT(delegatesOf(grid).size(), 150);
    EXPECT_EQ(misplaced(grid, items, cell, 3).toStdString(), "");

    // At the bottom: the oldest photo is there and a right click on it reaches its own menu.
    toBottom();
    QQuickItem *oldest = nullptr;
    // p1 has the lowest sequence number and stands last, so seeing it proves that the views
    // followed the scroller to the very end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (oldest = shownTile(grid, QStringLiteral("p1"))); }));
    EXPECT_LT(delegatesOf(grid).size(), 150);
    EXPECT_EQ(misplaced(grid, items, cell, 3).toStdString(), "");
    QTest::mouseClick(&window, Qt::RightButton, {}, centre(oldest));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleNamed(root.get(), QStringLiteral("menuPanel")) != nullptr; }));
    // The menu's key shows that the click reached the tile under the pointer and not another
    // delegate at a stale place.
    EXPECT_EQ(modal->property("menuKey").toString(), QStringLiteral("p1"));
    // Closed before the search, so that the menu does not lie over the list during the next steps.
    QMetaObject::invokeMethod(modal, "closeMenu");

    // A search while scrolled down: 111 photos (IMG_1, IMG_1x, IMG_1xx, IMG_1xxx) and the view clamped.
    app.profile()->searchProfileMedia(QStringLiteral("img_1"));
    // The lower-case query matches the upper-case names. The groups are 1, 10 to 19, 100 to 199
    // and 1000 to 1999, together 1111 of 2000, so the grid shrinks from 667 lines to 371.
    ASSERT_EQ(items->count(), 1 + 10 + 100 + 1000);
    // The end has moved up with the shorter content, so the bottom is computed again. p1 matches
    // the query and is still the last row.
    toBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTile(grid, QStringLiteral("p1")) != nullptr; }));
    EXPECT_EQ(misplaced(grid, items, cell, 3).toStdString(), "");

    // The files list, from the top to the bottom.
    app.profile()->searchProfileMedia(QString());
    app.lookup()->setProfileTab(QStringLiteral("files"));
    QQuickItem *rows = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (rows = visibleNamed(modal, QStringLiteral("mediaRows"))); }));
    // With the search cleared, the full number is back, now counting the files.
    ASSERT_EQ(items->count(), kCount);
    // A row is 52 high, and the view's spacing is added to get the distance from one row to the
    // next.
    const double step = 52 + rows->property("spacing").toDouble();
    // The tabs share one scroller, which still stands where the photo grid left it.
    scroller->setProperty("contentY", 0);
    QTest::qWait(50);
    EXPECT_LT(delegatesOf(rows).size(), 150);
    toBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTile(rows, QStringLiteral("p1")) != nullptr; }));
    EXPECT_LT(delegatesOf(rows).size(), 150);
    // A list has one item per line, so the row number itself is the line number.
    EXPECT_EQ(misplaced(rows, items, step, 1).toStdString(), "");
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The page gets its content from the chat entry alone: the subtitle is put together from the kind
// and the member count, and the id given to openChatInfo must be that of a listed chat.
TEST(ChatInfoView, GroupInfoPageAndLeaveRow)
{
    OwnApp user;
    state::AppState &app = user.app;
    model::Chat group;
    group.id = QStringLiteral("g4");
    group.name = QStringLiteral("Общий чат");
    group.kind = QStringLiteral("group");
    group.group = true;
    group.memberCount = 3;
    group.description = QStringLiteral("Все трое");
    app.chatList()->setChats({group});

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ChatInfoLayer.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 900);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1000, 900));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    app.admin()->openChatInfo(QStringLiteral("g4"));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = visibleNamed(root.get(), QStringLiteral("infoPage"))); }));
    QQuickItem *subtitle = visibleNamed(page, QStringLiteral("chatInfoSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("Группа · 3 участн."));
    EXPECT_TRUE(visibleNamed(page, QStringLiteral("infoRow_members")));
    QQuickItem *leave = visibleNamed(page, QStringLiteral("leaveRow"));
    ASSERT_TRUE(leave);
    // An administration page without a view plugged in falls back to the information page.
    app.admin()->setChatInfoView(QStringLiteral("members"));
    QTest::qWait(20);
    // Searched from the root, so the check does not depend on where the layer places the page it
    // falls back to.
    EXPECT_TRUE(visibleNamed(root.get(), QStringLiteral("infoPage")));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(page, QStringLiteral("closeChatInfo"))));
    EXPECT_TRUE(app.nav()->modal().isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The pinned-track row: absent without a track unless editable, the "Музыка" fallback for a blank title in
// both the label and what is played, and the one action that fits the state.
TEST(ProfileMusicBarView, RowFollowsTrackAndEditability)
{
    OwnApp user;
    state::AppState &app = user.app;
    QStringList played;
    app.ownProfile()->setMusicPlayer([&](const QString &title, const QString &url) { played << title + u'|' + url; });

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ProfileMusicBar.qml")));
    QQuickWindow window;
    window.resize(260, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // One setup of the bar and what it should show. The play button and the action are
    // independent: an own row without a track has only the action, and a foreign track has only
    // the play button.
    struct Row
    {
        const char *name;
        bool editable;
        QString url, title;
        bool shown, play;
        QString label, action; // action empty: none shown
    };
    const QString track = QStringLiteral("https://cdn.example/t.mp3");
    const std::vector<Row> rows = {
        {"foreign, no track", false, {}, {}, false, false, {}, {}},
        {"own, no track", true, {}, {}, true, false, QStringLiteral("Закрепить трек"), QStringLiteral("Добавить")},
        {"foreign, blank title", false, track, QStringLiteral("  "), true, true, QStringLiteral("Музыка"), {}},
        {"own, titled", true, track, QStringLiteral(" Song "), true, true, QStringLiteral("Song"),
            QStringLiteral("Убрать")},
    };
    for (const Row &r : rows) {
        // The properties are given at creation, so the bindings never run with default values. The
        // pointer ends with the iteration and removes the bar, so the next one is alone in the
        // window when it is clicked.
        std::unique_ptr<QQuickItem> bar(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(&app)}, {QStringLiteral("editable"), r.editable},
                {QStringLiteral("url"), r.url}, {QStringLiteral("title"), r.title}})));
        ASSERT_TRUE(bar) << component.errorString().toStdString();
        bar->setParentItem(window.contentItem());
        QTest::qWait(20);
        EXPECT_EQ(bar->isVisible(), r.shown) << r.name;
        // A hidden bar must also report no height, or it would leave a gap of 44 in a layout.
        EXPECT_EQ(bar->implicitHeight(), r.shown ? 44 : 0) << r.name;
        if (!r.shown)
            continue;
        EXPECT_EQ(visibleNamed(bar.get(), QStringLiteral("musicPlay")) != nullptr, r.play) << r.name;
        QQuickItem *label = visibleNamed(bar.get(), QStringLiteral("musicLabel"));
        ASSERT_TRUE(label) << r.name;
        EXPECT_EQ(label->property("text").toString(), r.label) << r.name;
        QQuickItem *action = visibleNamed(bar.get(), QStringLiteral("musicAction"));
        EXPECT_EQ(action ? action->property("text").toString() : QString(), r.action) << r.name;
        if (r.play) {
            // More than one row has a play button, so the record is emptied to compare this click
            // alone.
            played.clear();
            QTest::mouseClick(
                &window, Qt::LeftButton, {}, centre(visibleNamed(bar.get(), QStringLiteral("musicPlay"))));
            // The player gets the text of the label, not the raw title: " Song " arrives as
            // "Song", and the blank title as "Музыка".
            EXPECT_EQ(played, QStringList{r.label + u'|' + track}) << r.name;
        }
    }

    // "Убрать" on the own pinned track unpins it.
    app.settings()->setProfileMusic(track, QStringLiteral("Song"));
    // The track is in the settings by now, so there is something to unpin. The bar is again given
    // its own address and title, and the click is judged by the state instead of by the bar.
    std::unique_ptr<QQuickItem> own(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue(&app)}, {QStringLiteral("editable"), true},
            {QStringLiteral("url"), track}, {QStringLiteral("title"), QStringLiteral("Song")}})));
    ASSERT_TRUE(own);
    own->setParentItem(window.contentItem());
    QTest::qWait(20);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(visibleNamed(own.get(), QStringLiteral("musicAction"))));
    EXPECT_TRUE(app.ownProfile()->musicUrl().isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
