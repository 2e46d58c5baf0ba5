// The attachment menu's flag and its recent files, and how files from the composer reach the media preview:
// the hover delay, the recent list's keys and limits, the preview and the poll creator closing the menu and
// closing with Escape.
#include "AppStateFixture.h"

#include "state/stickers/StickerState.h"
#include "state/stores/OverlayState.h"

namespace {

model::MediaFile held(const QString &name, qint64 size, const QString &path = {})
{
    model::MediaFile f;
    f.name = name;
    f.size = size;
    f.bytes = QByteArray(int(std::min<qint64>(size, 16)), 'x');
    if (!path.isEmpty())
        f.path = path;
    f.isImage = true;
    f.kind = QStringLiteral("photo");
    return f;
}

QStringList names(const QList<model::MediaFile> &files)
{
    QStringList out;
    for (const auto &f : files)
        out << f.name;
    return out;
}

class AttachMenu : public AppStateTest
{
protected:
    state::AttachMenuState &attach() { return *app->media()->attach(); }
    state::MediaSendState &uploads() { return *app->media()->uploads(); }
};

TEST_F(AttachMenu, HoverOpensAtOnceAndClosesAQuarterSecondAfterLeavingUnlessReentered)
{
    attach().hover(true);
    EXPECT_TRUE(attach().open());
    attach().hover(false);
    clock.advance(249);
    EXPECT_TRUE(attach().open());
    attach().hover(true); // back within the delay: the close is dropped
    clock.advance(1000);
    EXPECT_TRUE(attach().open());
    attach().hover(false);
    clock.advance(250);
    EXPECT_FALSE(attach().open());

    // Leaving a closed menu schedules nothing; a close stops a pending one.
    attach().hover(false);
    EXPECT_EQ(clock.pending(), 0);
    attach().hover(true);
    attach().hover(false);
    attach().close();
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(AttachMenu, RecentFilesKeepNineNewestFirstByPathOrNameAndOnlyHeldSmallFiles)
{
    const qint64 limit = state::AttachMenuState::kRecentMaxBytes;
    model::MediaFile noBytes = held(QStringLiteral("far.jpg"), 10);
    noBytes.bytes.reset();
    attach().remember({held(QStringLiteral("a.jpg"), 10, QStringLiteral("/p/a.jpg")),
        held(QStringLiteral("b.jpg"), limit), held(QStringLiteral("big.jpg"), limit + 1), noBytes});
    EXPECT_EQ(names(attach().recent()), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("a.jpg")}));

    // The same path under another name moves to the front instead of standing twice; so does the same name
    // without a path.
    attach().remember(
        {held(QStringLiteral("a-again.jpg"), 10, QStringLiteral("/p/a.jpg")), held(QStringLiteral("b.jpg"), 5)});
    EXPECT_EQ(names(attach().recent()), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("a-again.jpg")}));

    QList<model::MediaFile> many;
    for (int i = 0; i < 12; ++i)
        many << held(QStringLiteral("m%1.jpg").arg(i), 10);
    attach().remember(many);
    ASSERT_EQ(attach().recentCount(), 9);
    EXPECT_EQ(attach().recent().front().name, QStringLiteral("m11.jpg"));
    EXPECT_EQ(attach().recent().back().name, QStringLiteral("m3.jpg"));
}

TEST_F(AttachMenu, ComposerFilesOpenThePreviewOrJoinItAndThePreviewClosesTheMenuAndSticksToEscape)
{
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    attach().hover(true);
    app->stickers()->setStickerPanelOpen(true); // the panel and the menu never show together
    EXPECT_FALSE(attach().open());
    attach().hover(true);
    EXPECT_FALSE(app->stickers()->stickerPanelOpen());

    model::MediaFile zip;
    zip.name = QStringLiteral("a.zip");
    zip.size = 5;
    app->composer()->addPendingFiles({held(QStringLiteral("p.jpg"), 10)}, false);
    EXPECT_TRUE(uploads().previewOpen());
    EXPECT_FALSE(uploads().previewAsFile());
    EXPECT_FALSE(attach().open());
    // A later pick joins the open preview; the drop's "as file" choice opens it as files.
    app->composer()->addPendingFiles({zip}, false);
    EXPECT_EQ(uploads().previewCount(), 2);
    uploads().setPreviewCaption(QStringLiteral("typed"));
    app->composer()->addPendingFiles({held(QStringLiteral("q.jpg"), 10)}, false);
    EXPECT_EQ(uploads().previewCaption(), QStringLiteral("typed"));

    EXPECT_TRUE(app->overlays()->isOpen(state::Overlay::FilePreview));
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(uploads().previewOpen());
    app->composer()->addPendingFiles({held(QStringLiteral("r.jpg"), 10)}, true);
    EXPECT_TRUE(uploads().previewAsFile());
    uploads().cancelPreview();

    attach().hover(true);
    app->media()->polls()->openNewPoll();
    EXPECT_FALSE(attach().open());
    EXPECT_TRUE(app->overlays()->isOpen(state::Overlay::NewPoll));
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(app->media()->polls()->newPollOpen());
}

} // namespace
