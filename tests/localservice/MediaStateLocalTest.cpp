// The media topics of the state over the real session and the local service as media host, with real files
// made here: an album of photos and a video with a caption, a large file cancelled mid-way and sent again, an
// upload cut by a killed service and retried, a poll voted by two people and closed, a GIF from the proxy sent
// and favourited, and a translated message.
#include "LocalServiceFixture.h"

#include "app/session/AdminSessionBackend.h"
#include "app/session/SessionBackend.h"
#include "app/session/SessionMediaBackend.h"
#include "state/AppState.h"
#include "state/Detach.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using localtest::ServiceProcess;
using localtest::Session;

namespace {

const QString kGroup = QStringLiteral("g4");

// Runs an event loop until the task ends and hands back its result. It suits single requests; work
// that is watched while it runs is detached and followed with spinUntil instead.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Processes events until the condition holds or the time is up, which lets detached tasks and
// network replies advance. The condition is asked once more at the end, so a change made by the
// last pass still counts, and a time-out returns false instead of hanging.
template <typename F> bool spinUntil(F done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class Account final : public state::AccountInfo
{
public:
    QString id;
    bool signedIn() const override { return true; }
    QString userId() const override { return id; }
    QString userName() const override { return QStringLiteral("Анна"); }
    qint64 writeUntilMs() const override { return 0; }
};

// One window's state over a signed-in session of the local service.
struct Window
{
    // The ports are filled before AppState is built from them, and the media backend is attached
    // before any chat opens. The session is used by reference, so it must outlive the window.
    Window(ServiceProcess &service, Session &session, QNetworkAccessManager &network)
        : backend(*session.client)
    {
        account.id = session.userId;
        state::AppState::Ports ports;
        ports.backend = &backend;
        ports.account = &account;
        app = std::make_unique<state::AppState>(ports);
        services::HttpsEndpoint endpoint;
        endpoint.network = &network;
        endpoint.baseUrl = service.httpsBase();
        // The token is copied into the lambda, so the endpoint doesn't depend on the session
        // object for it.
        const QString token = session.token;
        endpoint.token = [token] { return token; };
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
        endpoint.ssl = ssl;
        media = std::make_unique<app::SessionMediaBackend>(session.client.get(), endpoint);
        app->media()->setBackend(media.get());
        // The load is only started here. The wait that follows lets the group reach the chat store
        // before it is opened.
        state::detach(app->chatList()->loadFromServer());
        spinUntil([&] { return app->chatStore()->find(kGroup) != nullptr; });
        app->nav()->openChat(kGroup);
        spinUntil([&] { return last() != nullptr; }); // the group's history is in before anything is sent
    }
    ~Window()
    {
        // Members are destroyed in reverse order, so media goes before app. Without this the state
        // would still point to a deleted backend while it is being taken down.
        app->media()->setBackend(nullptr);
        app->dispose();
    }
    state::MediaSendState &uploads() { return *app->media()->uploads(); }
    // The newest message is at the back of the list. The result is null while the group has no
    // list or an empty one, so callers test it before use.
    state::MessagePtr last() const
    {
        const auto *list = app->messageStore()->list(kGroup);
        return list && !list->empty() ? list->back() : nullptr;
    }

    // account and backend are declared before app because app holds pointers to them and must be
    // destroyed first.
    Account account;
    app::SessionBackend backend;
    std::unique_ptr<state::AppState> app;
    std::unique_ptr<app::SessionMediaBackend> media;
};

class MediaStateLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
        // Boris listens for events. The wait for the service's log line makes sure his
        // subscription is open before a test acts, otherwise an early event could be missed.
        boris->connect();
        ASSERT_TRUE(service.waitForLines(QStringLiteral("ChatService/Subscribe user=u2 status=OPEN"), 1));
        window = std::make_unique<Window>(service, *anna, network);
    }
    // The window is dropped while the sessions and the service still exist. Resetting an empty
    // pointer does nothing, so this also holds when SetUp failed early or a test has already
    // dropped the window.
    void TearDown() override { window.reset(); }

    QString picture(const QString &name, const char *format, QColor colour)
    {
        // 1600 pixels is more than the 1280 an album photo is reduced to, so the pictures must
        // really be scaled.
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // The output path goes last, where ffmpeg expects it. The check that the file exists also
    // catches a run that ended with an error, and prints what ffmpeg wrote.
    QString ffmpegFile(const QString &name, const QStringList &args)
    {
        const QString path = files.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + args
                + QStringList{path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_TRUE(QFile::exists(path)) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    QString bigFile(const QString &name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk(1024 * 1024, '\0');
        // The bytes step by 7 and wrap within a char, so the content is a repeating pattern and
        // not one constant value.
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        // The last chunk is cut to what is left: 20 MiB takes 20 full chunks, while 1.5 MiB would
        // take one full and one half chunk.
        for (qint64 done = 0; done < size; done += chunk.size())
            f.write(chunk.left(int(std::min<qint64>(chunk.size(), size - done))));
        return path;
    }
    // Counts in the history as Boris gets it, so the result shows what the service accepted and
    // not what Anna's window holds locally.
    int borisCopiesNamed(const QString &name)
    {
        int count = 0;
        for (const auto &m : boris->history(kGroup).messages) {
            for (const auto &f : m.media)
                count += f.name == name ? 1 : 0;
        }
        return count;
    }
    // Cancels the upload once it is under way.
    void cancelMidway(state::MessagePtr *seen)
    {
        auto &uploads = window->uploads();
        // uploads is both sender and context object, so a test can remove this handler with a
        // disconnect that names uploads as the receiver.
        QObject::connect(&uploads, &state::MediaSendState::uploadsChanged, &uploads, [&uploads, this, seen] {
            state::MessagePtr m = window->last();
            // The progress must lie between 5 and 90 percent, so the cancel falls neither before
            // data has moved nor when the upload is nearly over.
            if (m && m->uploadStatus() == QLatin1String("uploading") && m->uploadProgress() > 0.05
                && m->uploadProgress() < 0.9) {
                *seen = m;
                // The message is handed to the test before the cancel, which takes it out of
                // "uploading". From then on the status check above keeps later signals from
                // cancelling it again.
                uploads.cancelUpload(m);
            }
        });
    }

    // One folder holds the service's data, the other the files to send. The data folder outlives a
    // kill or stop, which is what lets a restarted service find its state again.
    QTemporaryDir dir;
    QTemporaryDir files;
    ServiceProcess service{dir.path()};
    QNetworkAccessManager network;
    std::unique_ptr<Session> anna;
    std::unique_ptr<Session> boris;
    std::unique_ptr<Window> window;
};

TEST_F(MediaStateLocal, AlbumOfPhotosAndAVideoArrivesWithItsCaption)
{
    // The GIF and the clip are made with ffmpeg, so without it the test is skipped and not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    // Three still pictures in different formats and one video. The GIF lasts 0.2 s at 5 frames a
    // second, which is a single frame, and is expected to arrive as a photo.
    const QStringList paths{picture(QStringLiteral("a.jpg"), "JPG", Qt::red),
        picture(QStringLiteral("b.png"), "PNG", Qt::green),
        ffmpegFile(QStringLiteral("c.gif"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=blue:s=1600x1200:d=0.2:r=5")}),
        ffmpegFile(QStringLiteral("clip.mp4"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=duration=1:size=640x360:rate=10"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p")})};
    auto &uploads = window->uploads();
    uploads.addLocalFiles(paths, true);
    ASSERT_EQ(uploads.previewCount(), 4);
    EXPECT_FALSE(uploads.previewAsFile());
    uploads.setPreviewCaption(QStringLiteral("Выходные"));
    uploads.send();
    // No events are processed between send() and this check, so the pending message must be in the
    // store as soon as send() returns.
    ASSERT_TRUE(window->last());
    EXPECT_EQ(window->last()->uploadStatus(), QStringLiteral("uploading"));
    // Boris sees the upload chat action while it runs, then the album with its caption.
    EXPECT_TRUE(boris->waitFor(QStringLiteral("typing:%1:Анна Смирнова:u1:upload_video").arg(kGroup), 20000));
    // The message gets its id only once the service has taken it, so the id marks the end of the
    // whole upload.
    ASSERT_TRUE(spinUntil([&] { return window->last()->id.has_value(); }, 60000))
        << window->last()->uploadStatus().toStdString();
    const auto page = boris->history(kGroup);
    ASSERT_FALSE(page.messages.empty());
    const model::Message &album = page.messages.back();
    EXPECT_EQ(album.text, QStringLiteral("Выходные"));
    // A fatal check, because the lines below index the four items.
    ASSERT_EQ(album.media.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(album.media[i].kind, QStringLiteral("photo")) << i;
        // 1600 x 1200 scaled by 0.8 gives 1280 x 960. The PNG and the GIF become JPEG on the way
        // too, hence the ".jpg" expected for all three.
        EXPECT_EQ(album.media[i].w, 1280) << i; // re-encoded to 1280 px on the long side
        EXPECT_TRUE(album.media[i].url && album.media[i].url->endsWith(QLatin1String(".jpg"))) << i;
    }
    EXPECT_EQ(album.media[3].kind, QStringLiteral("video"));
    EXPECT_TRUE(album.media[3].url && album.media[3].url->endsWith(QLatin1String(".mp4")));
    EXPECT_TRUE(album.media[3].poster && album.media[3].poster->contains(QLatin1String("/media/")));
    EXPECT_EQ(uploads.runsInProgress(), 0);
}

TEST_F(MediaStateLocal, LargeFileCancelledMidwayThenSentOnceAndAKilledServiceIsRetried)
{
    // At 20 MiB the range in which cancelMidway acts runs from 1 MiB to 18 MiB, wide enough for a
    // progress signal to fall into it.
    const QString path = bigFile(QStringLiteral("big.bin"), 20 * 1024 * 1024);
    state::MessagePtr cancelled;
    // Connected before sending, so that no progress signal is missed.
    cancelMidway(&cancelled);
    auto &uploads = window->uploads();
    uploads.addLocalFiles({path});
    uploads.send();
    ASSERT_TRUE(spinUntil([&] { return cancelled != nullptr; }, 30000));
    EXPECT_EQ(cancelled->uploadStatus(), QStringLiteral("failed"));
    // The cancelled run has to wind down first, otherwise the count of Boris's copies could be
    // taken while it is still working.
    ASSERT_TRUE(spinUntil([&] { return uploads.runsInProgress() == 0; }));
    // The cancelling handler must go before the retry, or it would cancel that upload as well.
    QObject::disconnect(&uploads, &state::MediaSendState::uploadsChanged, &uploads, nullptr);
    EXPECT_EQ(borisCopiesNamed(QStringLiteral("big.bin")), 0);

    // The service dies mid-way through the retry: the message fails; once it is back, a retry arrives once.
    bool killed = false;
    QObject::connect(&uploads, &state::MediaSendState::uploadsChanged, &uploads, [&] {
        // The flag lets the kill happen once, although uploadsChanged comes many times.
        if (!killed && cancelled->uploadStatus() == QLatin1String("uploading") && cancelled->uploadProgress() > 0.05) {
            killed = true;
            service.kill();
        }
    });
    state::detach(uploads.retryUpload(cancelled));
    // Both conditions are needed: the message may still read "failed" from the earlier cancel, so
    // the status alone could end the wait before the service was killed.
    ASSERT_TRUE(spinUntil([&] { return killed && cancelled->uploadStatus() == QLatin1String("failed"); }, 60000))
        << cancelled->uploadStatus().toStdString();
    QObject::disconnect(&uploads, &state::MediaSendState::uploadsChanged, &uploads, nullptr);
    // The service starts again on the same data folder, and the retry goes through Anna's existing
    // session without a new sign-in.
    ASSERT_TRUE(service.start({}));
    state::detach(uploads.retryUpload(cancelled));
    ASSERT_TRUE(spinUntil([&] { return cancelled->id.has_value(); }, 60000)) << cancelled->uploadStatus().toStdString();
    EXPECT_EQ(cancelled->uploadStatus(), QStringLiteral("done"));
    EXPECT_EQ(borisCopiesNamed(QStringLiteral("big.bin")), 1);
    EXPECT_EQ(window->app->messageStore()->list(kGroup)->back(), cancelled); // one message, not two
}

TEST_F(MediaStateLocal, PollGifAndTranslationThroughTheState)
{
    // A poll: created, voted by both, closed.
    model::PollData poll;
    poll.question = QStringLiteral("Пицца или суши?");
    for (const char *text : {"Пицца", "Суши"}) {
        model::PollOption option;
        option.text = QString::fromUtf8(text);
        poll.options.push_back(option);
    }
    poll.allowRevote = true;
    auto &polls = *window->app->media()->polls();
    state::detach(polls.sendPoll(poll));
    ASSERT_TRUE(spinUntil([&] { return window->last() && window->last()->id.has_value(); }));
    // Kept as a pointer of its own, because last() moves on when the GIF is sent, while the votes
    // and the closing are read from this message.
    const state::MessagePtr pollMessage = window->last();
    // The options were sent without ids. "o1" is there only after the service's answer has been
    // merged into the message, and voting needs it.
    ASSERT_EQ(pollMessage->poll->options[0].id, QStringLiteral("o1"));
    state::detach(polls.votePoll(pollMessage, {QStringLiteral("o1")}));
    ASSERT_TRUE(spinUntil([&] { return pollMessage->poll->totalVoters == 1; }));
    // Boris votes straight through his client, and the call is awaited, so his vote is in before
    // the poll is closed. Anna's one and his one make the two voters expected below.
    ASSERT_TRUE(await(boris->client->chats().votePoll(kGroup, *pollMessage->id, {QStringLiteral("o2")})).ok());
    state::detach(polls.closePollMsg(pollMessage));
    ASSERT_TRUE(spinUntil([&] { return pollMessage->poll->closed; }));
    EXPECT_EQ(pollMessage->poll->totalVoters, 2);
    EXPECT_TRUE(pollMessage->poll->options[0].me);

    // A GIF from the proxy, sent through the state and favourited.
    auto &gifs = *window->app->media()->gifs();
    state::detach(gifs.searchGifs(QStringLiteral("party")));
    ASSERT_TRUE(spinUntil([&] { return gifs.gifCount() > 0 && !gifs.gifsLoading(); }));
    const model::GifData gif = gifs.gifs().front();
    state::detach(gifs.sendGif(gif));
    // The previous last message is the poll, which already has an id, so the wait must ask for a
    // GIF as well.
    ASSERT_TRUE(spinUntil([&] { return window->last()->gif && window->last()->id.has_value(); }));
    state::detach(gifs.toggleFavoriteGif(gif));
    EXPECT_TRUE(gifs.isFavoriteGif(gif.id)); // at once
    // The service keeps it (the toggle's answer comes later than the star).
    services::Result<QList<model::GifData>> favourites;
    // Each pass asks the service itself, not the state, whose star is already set before the
    // request is answered.
    ASSERT_TRUE(spinUntil([&] {
        favourites = await(anna->client->chats().listFavoriteGifs());
        return favourites.ok() && favourites.value->size() == 1;
    }));
    EXPECT_EQ(favourites.value->front().id, gif.id);
    // Checked again after the service has the GIF: its answer must not take the star away.
    EXPECT_TRUE(gifs.isFavoriteGif(gif.id));
    const auto page = boris->history(kGroup);
    ASSERT_TRUE(page.messages.back().gif);
    EXPECT_EQ(page.messages.back().gif->id, gif.id);

    // A message translated into English.
    const auto sent = anna->send(kGroup, QStringLiteral("Спасибо"));
    ASSERT_TRUE(sent);
    // The message was sent through the session and not through the state, so it is put into the
    // window's store by hand to give the translation something to work on.
    window->app->messageStore()->append(kGroup, std::make_shared<model::Message>(*sent));
    auto &translation = *window->app->media()->translation();
    translation.setTargetLangForTesting(QStringLiteral("en"));
    const auto *list = window->app->messageStore()->list(kGroup);
    ASSERT_TRUE(list && !list->empty());
    // Translation is addressed by position. The message appended last has index size - 1, so a
    // list of 8 gives 7.
    int index = int(list->size()) - 1;
    state::detach(translation.toggleMessageTranslation(kGroup, index));
    const state::MessagePtr thanks = (*list)[std::size_t(index)];
    ASSERT_TRUE(spinUntil([&] { return thanks->translationShown; }));
    EXPECT_EQ(thanks->translation, QStringLiteral("Thank you"));
    // This is the language of the original text, not the target "en" set above.
    EXPECT_EQ(thanks->translationLang, QStringLiteral("ru"));
}

} // namespace

namespace {

// Returns a copy of the first chat with this id in the session's own list, or nothing when that
// user doesn't see such a chat.
std::optional<model::Chat> chatIn(Session &session, const QString &id)
{
    for (const auto &c : session.chats())
        if (c.id == id)
            return c;
    return std::nullopt;
}

TEST_F(MediaStateLocal, ChatTagAndInfoAreCheckedStoredAndSeenByMembers)
{
    // A chat's record is written by the administration.
    app::AdminSessionBackend adminBackend(*anna->client, nullptr, nullptr);
    auto &info = *window->app->admin();
    info.setBackend(&adminBackend);
    // The tag is normalised before it is stored: the leading space and the "@" are dropped and
    // capitals lowered. An empty string means success; a refusal returns a word instead.
    EXPECT_EQ(await(info.setChatTag(kGroup, QStringLiteral(" @Zelmor_Club"))), QString());
    EXPECT_EQ(window->app->chatStore()->find(kGroup)->username, QStringLiteral("zelmor_club"));
    EXPECT_EQ(chatIn(*boris, kGroup)->username, QStringLiteral("zelmor_club"));

    struct Case
    {
        const char *chat;
        const char *tag;
        const char *word;
    };
    // The first row repeats the tag just given to the group, the next two break the tag's form,
    // and the last aims a well-formed tag at a direct chat. Each must give its own word.
    for (const Case &c : {Case{"c5", "zelmor_club", "taken"}, Case{"c5", "ab", "invalid"},
             Case{"c5", "9lives", "invalid"}, Case{"dm_u1_u2", "zelmor_pair", "error"}}) {
        EXPECT_EQ(await(info.setChatTag(QString::fromLatin1(c.chat), QString::fromLatin1(c.tag))),
            QString::fromLatin1(c.word))
            << c.chat << " " << c.tag;
    }
    // A member who is no admin is refused.
    EXPECT_EQ(await(boris->client->admin().setChatUsername(kGroup, QStringLiteral("borises"))).code, 7);

    // An empty name leaves the name as it is: the group still reads "Общий чат" below, while the
    // description changes.
    EXPECT_TRUE(await(info.saveChatInfo(kGroup, QString(), QStringLiteral("Только свои"))));
    auto seen = chatIn(*boris, kGroup);
    EXPECT_EQ(seen->name, QStringLiteral("Общий чат"));
    EXPECT_EQ(seen->description, QStringLiteral("Только свои"));
    EXPECT_FALSE(await(boris->client->admin().setChatInfo(kGroup, QStringLiteral("Мой"), QString())).ok());

    // Both survive a restart of the service.
    info.setBackend(nullptr);
    // The window goes before the service stops. The info reference points into it and must not be
    // used from here on.
    window.reset();
    service.stop();
    ASSERT_TRUE(service.start({}));
    // A fresh sign-in makes Boris read what the restarted service loaded from its folder, not
    // something his old session held.
    auto again = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
    ASSERT_TRUE(again);
    seen = chatIn(*again, kGroup);
    EXPECT_EQ(seen->username, QStringLiteral("zelmor_club"));
    EXPECT_EQ(seen->description, QStringLiteral("Только свои"));
}

} // namespace
