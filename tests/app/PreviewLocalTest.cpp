// One-line previews and link preview cards in the real main window against the real local service.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace apptest;

namespace {

const QStringList kMarkers{
    QStringLiteral("**"), QStringLiteral("__"), QStringLiteral("~~"), QStringLiteral("||"), QStringLiteral("```")};

// The texts of every visible item named `name` under root.
QStringList textsOf(QQuickItem *root, const QString &name)
{
    QStringList out;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            out << item->property("text").toString();
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return out;
}

QStringList withMarkers(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts) {
        const bool marked
            = std::any_of(kMarkers.begin(), kMarkers.end(), [&](const QString &m) { return t.contains(m); });
        if (marked || t.contains(u'\n'))
            out << t;
    }
    return out;
}

} // namespace

TEST(PreviewLocal, RowsAndQuotesShowPlainLinesAndASeededLinkShowsItsCard)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));

    QQuickItem *row = anna.find(QStringLiteral("chatRow_") + kAnnaVeraChat, 10000);
    ASSERT_TRUE(row);

    // A marked-up message arrives: its chat's row shows it as one plain line.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(boris->send(kAnnaBorisChat, QStringLiteral("Это __очень__ срочно\n```\nmake -j4\n```")));
    const QString shown = QStringLiteral("Это очень срочно make -j4");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return textsOf(anna.window()->contentItem(), QStringLiteral("rowPreview")).contains(shown); }, 5000))
        << textsOf(anna.window()->contentItem(), QStringLiteral("rowPreview")).join(u'|').toStdString();
    EXPECT_EQ(withMarkers(textsOf(anna.window()->contentItem(), QStringLiteral("rowPreview"))), QStringList());

    anna.click(row);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *model = anna.appState().history()->model();
            return anna.appState().nav()->active() == kAnnaVeraChat && model->chatId() == kAnnaVeraChat
                && model->count() > 0;
        },
        10000));

    // The last message links to the release notes: the service's card comes up under it.
    QQuickItem *card = anna.find(QStringLiteral("linkPreviewCard"), 10000);
    ASSERT_TRUE(card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(card, QStringLiteral("Zelmor Chat 0.23")) != nullptr; }, 5000));
    EXPECT_TRUE(findText(card, QStringLiteral("Новые темы оформления")));
    EXPECT_GT(card->height(), 40);
    EXPECT_EQ(service.countLines(QStringLiteral("ChatService/UnfurlLink user=u1 status=0 OK")), 1);

    // Reply quotes in view (every seventh seeded message answers an earlier one): plain one-line texts.
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    const QStringList quotes = textsOf(list, QStringLiteral("replyQuoteText"));
    EXPECT_EQ(withMarkers(quotes), QStringList());
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
