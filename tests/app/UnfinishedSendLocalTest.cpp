// A media send that never finished comes back after a restart as failed, with its caption, its failure mark and
// its retry: Anna's window (a second process) sends an album while the service is down, is killed once the
// chat's offline copy holds it, and starts again with the service back; the album shows failed with its caption,
// and its retry brings it to Boris.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "UnfinishedSendPeer.DISABLED_Serve";

state::MessagePtr withText(LocalApp &app, const QString &text)
{
    if (const auto *list = app.appState().history()->list(kAnnaBorisChat)) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->text == text)
                return *it;
        }
    }
    return nullptr;
}

// Anna's window with her chat with Boris open. Commands, one answer line each:
//   send <caption>|<path>[|<path>...]  sends the files with the caption through the preview -> sending
//   failed <caption>                   waits until that message shows failed: its caption and its retry mark on
//                                      screen                                        -> failed | not <state>
//   retry                              taps the retry mark                           -> retried | failed
void servePeer()
{
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("send")) {
            QStringList parts = arg.split(u'|');
            const QString caption = parts.takeFirst();
            app.appState().media()->uploads()->addLocalFiles(parts);
            app.click(app.find(QStringLiteral("previewCaption")));
            app.type(caption);
            app.click(app.find(QStringLiteral("previewSend")));
            peerSay("sending");
        } else if (verb == QLatin1String("failed")) {
            const bool shown = QTest::qWaitFor(
                [&] {
                    const auto m = withText(app, arg);
                    QQuickItem *list = app.find(QStringLiteral("messageList"), 0);
                    return m && m->uploadStatus() == QLatin1String("failed") && list && shownCaption(app, arg)
                        && app.find(QStringLiteral("albumUpload"), 0);
                },
                20000);
            const auto m = withText(app, arg);
            peerSay(shown ? std::string("failed")
                          : "not "
                        + (m ? m->uploadStatus().toStdString() + " " + std::to_string(m->media.size())
                             : std::string("there")));
        } else if (verb == QLatin1String("retry")) {
            peerSay(app.clickNamed(QStringLiteral("albumUpload")) ? "retried" : "failed");
        } else {
            peerSay("failed unknown");
        }
    });
}

// Whether an offline copy of a chat's history under the app's data folder holds the text.
bool offlineCopyHolds(const QString &text)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDirIterator files(base, {QStringLiteral("*h2_*")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // A write not yet moved into place is not the copy a restart reads.
        if (path.contains(QLatin1String(".part-")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text))
            return true;
    }
    return false;
}

} // namespace

TEST(UnfinishedSendPeer, DISABLED_Serve)
{
    servePeer();
}

TEST(UnfinishedSendLocal, AnAlbumCutShortComesBackFailedWithItsCaptionAndIsRetried)
{
    QTemporaryDir files;
    QStringList paths;
    for (const auto &[name, colour] : {std::pair{"a.jpg", Qt::red}, std::pair{"b.jpg", Qt::blue}}) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        paths << files.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(paths.back(), "JPG", 85));
    }
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = std::make_unique<Peer>();
    ASSERT_TRUE(anna->start(service, kAnna, kPeerFilter));

    // The service is gone when Anna sends: the upload cannot finish. Once the chat's offline copy holds the album,
    // her app is killed.
    const QString caption = QStringLiteral("album probe");
    service.kill();
    ASSERT_EQ(anna->ask(QStringLiteral("send ") + caption + u'|' + paths.join(u'|')), QStringLiteral("sending"));
    ASSERT_EQ(anna->ask(QStringLiteral("failed ") + caption, 30000), QStringLiteral("failed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return offlineCopyHolds(caption); }, 15000));
    anna->kill();

    // Back with the service up: failed with its caption and its retry, which sends it.
    ASSERT_TRUE(service.start({}));
    anna = std::make_unique<Peer>();
    ASSERT_TRUE(anna->start(service, kAnna, kPeerFilter));
    EXPECT_EQ(anna->ask(QStringLiteral("failed ") + caption, 30000), QStringLiteral("failed"));
    ASSERT_EQ(anna->ask(QStringLiteral("retry")), QStringLiteral("retried"));
    const auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto page = boris->history(kAnnaBorisChat, 0, 20);
            return std::count_if(page.messages.begin(), page.messages.end(), [&](const model::Message &m) {
                return m.text == caption && m.media.size() == 2;
            }) == 1;
        },
        30000));
}
