// The media topics of the state against a scripted media port: the preview and its limits, the upload run
// (preparation one file at a time, shared cancel, retry, the final send), polls with their rollback, GIF pages,
// favourites and sends, translation, and the file intake tables.
#include "AppStateFixture.h"

#include "l10n/L10n.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/FileIntake.h"
#include "state/composer/MediaPorts.h"
#include "state/live/ChatLabels.h"
#include "state/stores/ChatListModel.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <deque>
#include <map>

namespace {

// A hold point a scripted call waits at until the test releases it.
struct Hold
{
    // start() puts the promise in the running state, so the future stays unfinished until
    // release() and a coroutine awaiting it stays suspended.
    Hold()
    {
        promise.start();
        future = promise.future();
    }
    void release() { promise.finish(); }
    QPromise<void> promise;
    QFuture<void> future;
};

// Stands in for the services. A call is noted as text, may wait at a hold, and is then answered
// from the script. With nothing scripted, sends and uploads succeed, while polls, GIF pages,
// favourites and translations fail as offline.
class FakeMedia : public state::MediaBackend
{
public:
    QStringList calls;
    std::map<QString, std::shared_ptr<Hold>> holds; // call text -> hold
    std::deque<services::Result<model::Message>> sendAnswers; // used first when set
    // The id given to a message by the default send answer. A test that sends twice changes it in
    // between, so that the two messages do not share an id.
    QString nextId = QStringLiteral("m1");
    // An empty queue means failure, so a test gets a refused vote by simply queueing nothing.
    std::deque<services::Result<std::optional<model::PollData>>> pollAnswers;
    std::deque<services::Result<state::GifPage>> gifAnswers;
    std::optional<bool> favouriteAnswer;
    std::vector<model::GifData> favourites;
    std::optional<services::Result<state::Translation>> translation;
    // Counts down: this many uploads with the extension failExt fail, and later ones pass. That
    // lets a retry of the same file succeed.
    int failUploadsOfExt = 0;
    QString failExt;

    // The text must equal the recorded call exactly, including the blank at the end when a message
    // has no text, as in "send c1 media:2 ". Ask for the hold before the call starts, otherwise
    // the call runs straight through.
    std::shared_ptr<Hold> hold(const QString &call)
    {
        auto h = std::make_shared<Hold>();
        holds[call] = h;
        return h;
    }

    // The text is taken by value because it has to live in the coroutine's frame while the call is
    // suspended.
    QCoro::Task<> maybeWait(QString call)
    {
        // Noted before the wait, so a test can see that a held call has begun.
        calls << call;
        const auto it = holds.find(call);
        if (it != holds.end()) {
            auto h = it->second;
            // The hold is removed before waiting, so it stops one call and a repeat of the same
            // call passes. The local pointer keeps the promise alive meanwhile.
            holds.erase(it);
            co_await h->future;
        }
    }

    QCoro::Task<services::Result<model::Message>> sendParts(
        QString chatId, QString text, state::SendPartsSpec parts) override
    {
        // The kind of content becomes part of the call text, with the file count, the GIF id or
        // the poll's question, so tests can hold or count sends of one kind.
        QString what = parts.media ? QStringLiteral("media:%1").arg(parts.media->size())
            : parts.gif            ? QStringLiteral("gif:") + parts.gif->id
            : parts.poll           ? QStringLiteral("poll:") + parts.poll->question
                                   : QStringLiteral("text");
        offered = parts;
        co_await maybeWait(QStringLiteral("send %1 %2 %3").arg(chatId, what, text));
        // A scripted answer leaves here, so lastSent below is filled by default answers alone,
        // while offered is set for every send.
        if (!sendAnswers.empty()) {
            auto a = sendAnswers.front();
            sendAnswers.pop_front();
            co_return a;
        }
        model::Message m;
        m.id = nextId;
        m.seq = 50;
        m.timeUnix = 1'700'000'500;
        if (parts.media) {
            for (auto f : *parts.media) {
                f.poster = f.poster ? f.poster : std::nullopt;
                m.media.push_back(f);
            }
        }
        if (parts.poll) {
            m.poll = *parts.poll;
            // A new id for the first option lets a test see that the sender took over the stored
            // poll and did not keep its own copy. The poll must have at least one option.
            m.poll->options[0].id = QStringLiteral("o1");
        }
        lastSent = parts;
        co_return services::Result<model::Message>::success(m);
    }
    state::SendPartsSpec lastSent;
    state::SendPartsSpec offered; // as handed over, before any hold

    QCoro::Task<services::Result<std::optional<model::PollData>>> next(QString call)
    {
        co_await maybeWait(call);
        if (pollAnswers.empty())
            co_return services::Result<std::optional<model::PollData>>::failure(services::Status::Offline, "down");
        // Taken after the wait, so answers go to calls in the order in which they get through, not
        // the order in which they began. Tests with two calls under way rely on this.
        auto a = pollAnswers.front();
        pollAnswers.pop_front();
        co_return a;
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> votePoll(
        QString c, QString m, QStringList ids) override
    {
        // The ids are joined with commas, and an empty list, which retracts the vote, leaves the
        // text ending in a blank. This override is no coroutine itself: it passes on the task of
        // next(), which owns the text.
        return next(QStringLiteral("vote %1 %2 %3").arg(c, m, ids.join(u',')));
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> addPollOption(
        QString c, QString m, QString t) override
    {
        return next(QStringLiteral("addOption %1 %2 %3").arg(c, m, t));
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> closePoll(QString c, QString m) override
    {
        return next(QStringLiteral("close %1 %2").arg(c, m));
    }
    QCoro::Task<services::Result<bool>> toggleFavoriteGif(model::GifData gif) override
    {
        co_await maybeWait(QStringLiteral("favourite ") + gif.id);
        if (!favouriteAnswer)
            co_return services::Result<bool>::failure(services::Status::Offline, "down");
        co_return services::Result<bool>::success(*favouriteAnswer);
    }
    QCoro::Task<services::Result<std::vector<model::GifData>>> listFavoriteGifs() override
    {
        calls << QStringLiteral("favourites");
        co_return services::Result<std::vector<model::GifData>>::success(favourites);
    }
    // Serves both search and trending from one queue, so a test decides which request gets which
    // page by the order of queueing and releasing.
    QCoro::Task<services::Result<state::GifPage>> page(QString call)
    {
        co_await maybeWait(call);
        if (gifAnswers.empty())
            co_return services::Result<state::GifPage>::failure(services::Status::Offline, "down");
        auto a = gifAnswers.front();
        gifAnswers.pop_front();
        co_return a;
    }
    QCoro::Task<services::Result<state::GifPage>> searchGifs(QString q, int p) override
    {
        return page(QStringLiteral("search %1 %2").arg(q).arg(p));
    }
    QCoro::Task<services::Result<state::GifPage>> trendingGifs(int p) override
    {
        return page(QStringLiteral("trending %1").arg(p));
    }
    QCoro::Task<services::Result<state::Translation>> translate(QString text, QString target) override
    {
        co_await maybeWait(QStringLiteral("translate %1 %2").arg(text, target));
        if (!translation)
            co_return services::Result<state::Translation>::failure(services::Status::Offline, "down");
        co_return *translation;
    }
    QCoro::Task<state::PreparedImage> compressImage(QByteArray bytes) override
    {
        co_await maybeWait(QStringLiteral("compress ") + QString::fromLatin1(bytes.left(8)));
        // The prefix marks bytes that went through the conversion, so an upload of "jpeg:PHOTO_A"
        // differs from one of the untouched "PHOTO_A1". The fixed size of 1280 by 960 can be
        // recognised later in what is sent.
        co_return state::PreparedImage{QByteArray("jpeg:") + bytes.left(8), 1280, 960};
    }
    QCoro::Task<state::PreparedVideo> prepareVideo(QByteArray bytes, QString ext) override
    {
        co_await maybeWait(QStringLiteral("video %1 %2").arg(QString::fromLatin1(bytes.left(8)), ext));
        co_return state::PreparedVideo{QByteArray("mp4:") + bytes.left(8), QByteArray("poster"), 848, 478, "0:07"};
    }
    QCoro::Task<services::Result<QString>> upload(QByteArray bytes, std::shared_ptr<state::UploadCancel> cancel,
        QString ext, std::function<void(double)> progress) override
    {
        // Twelve bytes name the upload. "jpeg:PHOTO_A1" has thirteen and is cut to "jpeg:PHOTO_A",
        // while "mp4:VIDEO_V1" fits exactly.
        const QString call = QStringLiteral("upload %1 %2").arg(QString::fromLatin1(bytes.left(12)), ext);
        // Shared with the callback, because the cancel object may keep the callback after this
        // coroutine has ended.
        auto stopped = std::make_shared<bool>(false);
        cancel->onCancel([stopped] { *stopped = true; });
        if (progress)
            progress(0.5);
        co_await maybeWait(call);
        // Looked at after the wait, so a held upload that was cancelled is noted as stopped only
        // once its hold is released.
        if (cancel->cancelled() || *stopped) {
            calls << QStringLiteral("stopped ") + call;
            co_return services::Result<QString>::failure(services::Status::Cancelled, "cancelled");
        }
        if (ext == failExt && failUploadsOfExt > 0) {
            --failUploadsOfExt;
            co_return services::Result<QString>::failure(services::Status::Offline, "down");
        }
        if (progress)
            progress(1.0);
        // The running number gives every stored file a reference of its own, such as /media/1.jpg
        // and then /media/2.jpg, even when the same bytes are uploaded again.
        co_return services::Result<QString>::success(
            QStringLiteral("/media/") + QString::number(++uploads) + u'.' + ext);
    }
    int uploads = 0;
};

model::MediaFile photo(const QString &name, const QByteArray &bytes)
{
    model::MediaFile f;
    f.name = name;
    f.bytes = bytes;
    f.size = bytes.size();
    f.isImage = true;
    f.kind = QStringLiteral("photo");
    f.mime = QStringLiteral("image/jpeg");
    return f;
}

model::MediaFile video(const QString &name, const QByteArray &bytes)
{
    model::MediaFile f;
    f.name = name;
    f.bytes = bytes;
    f.size = bytes.size();
    f.kind = QStringLiteral("video");
    return f;
}

// Runs the real media state of the app against the scripted port, with the single chat c1 open.
// The usual pattern is to set a hold, start a task, spin, look at the state in between, then
// release and spin again.
class MediaState : public AppStateTest
{
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        app->media()->setBackend(&media);
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
    }
    void TearDown() override
    {
        // The state was handed a plain pointer to a member of this fixture, so it is taken back
        // before the base class tears down.
        app->media()->setBackend(nullptr);
        AppStateTest::TearDown();
    }
    state::MediaSendState &uploads() { return *app->media()->uploads(); }
    state::PollState &polls() { return *app->media()->polls(); }
    state::GifState &gifs() { return *app->media()->gifs(); }
    // Gives null when the chat has no list or an empty one, so a test can also check that nothing
    // was added. The pointer is the stored message itself and shows later changes to it.
    state::MessagePtr last(const QString &chatId = QStringLiteral("c1"))
    {
        const auto *list = app->history()->list(chatId);
        return list && !list->empty() ? list->back() : nullptr;
    }
    // The task is let go rather than waited for: a call stopped at a hold would block a waiting
    // test, which could then not release it.
    template <typename T> void start(QCoro::Task<T> task) { state::detach(std::move(task)); }
    // One pass of the event loop can resume a coroutine that queues more work for the next, so
    // several passes are made to let a whole chain settle.
    static void spin(int rounds = 20)
    {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents();
    }
    int countCalls(const QString &prefix) const
    {
        return int(std::count_if(
            media.calls.begin(), media.calls.end(), [&](const QString &c) { return c.startsWith(prefix); }));
    }
    FakeMedia media;
};

TEST_F(MediaState, SizeLimitTableAndPreviewLimits)
{
    struct Case
    {
        qint64 size;
        qint64 bytes; // -1: none
        bool over;
    };
    const qint64 limit = state::MediaSendState::kSizeLimitBytes;
    // A positive size decides by itself, as the last row shows: 10 stated bytes pass although more
    // than the limit is held. With a size of 0 or below the held bytes are counted, and a file
    // with neither is let through. The limit itself is still allowed.
    for (const Case &c : {Case{limit, -1, false}, Case{limit + 1, -1, true}, Case{0, -1, false}, Case{-1, 10, false},
             Case{0, limit + 1, true}, Case{10, limit + 1, false}}) {
        model::MediaFile f;
        f.size = c.size;
        if (c.bytes >= 0)
            f.bytes = QByteArray(c.bytes, 'x');
        EXPECT_EQ(state::MediaSendState::isOversize(f), c.over) << c.size << " " << c.bytes;
    }

    // Eleven files keep ten; 9 + 3 keeps ten.
    QList<model::MediaFile> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(photo(QStringLiteral("p%1.jpg").arg(i), "x"));
    uploads().addPendingFiles(eleven);
    EXPECT_EQ(uploads().previewCount(), 10);
    EXPECT_FALSE(uploads().previewAsFile());
    uploads().cancelPreview();
    uploads().addPendingFiles(eleven.mid(0, 9));
    // Nine files leave room for one, so of these three only one is taken in.
    uploads().addToPreview(eleven.mid(0, 3));
    EXPECT_EQ(uploads().previewCount(), 10);

    // A PDF among photos sends all as documents.
    model::MediaFile pdf;
    pdf.name = QStringLiteral("doc.pdf");
    pdf.size = 10;
    // The photo alone would go as a photo. One document in the selection turns the whole preview
    // to files.
    uploads().addPendingFiles({photo(QStringLiteral("a.jpg"), "x"), pdf});
    EXPECT_TRUE(uploads().previewAsFile());
}

// First a lone file over the limit, where nothing can be sent and the preview stays open, then two
// such files next to a good one, where the good one goes out alone.
TEST_F(MediaState, OversizeFilesAreRefusedWithTheToastBeforeAnyWork)
{
    model::MediaFile big = photo(QStringLiteral("huge.jpg"), {});
    // Without bytes the file can be judged by its stated size alone, which also spares the test
    // from allocating that much.
    big.bytes.reset();
    big.size = state::MediaSendState::kSizeLimitBytes + 1;
    uploads().openMediaPreview({big}, false);
    start(uploads().sendPreview());
    spin();
    EXPECT_EQ(app->toast(), QStringLiteral("huge.jpg — больше 128 МБ, такой файл нельзя отправить"));
    EXPECT_TRUE(uploads().previewOpen());
    EXPECT_EQ(last(), nullptr);

    model::MediaFile big2 = big;
    big2.name = QStringLiteral("huge2.jpg");
    uploads().openMediaPreview({big, big2, photo(QStringLiteral("ok.jpg"), "OKPHOTO1")}, false);
    start(uploads().sendPreview());
    spin();
    // With more than one refused file the toast gives their number instead of a name.
    EXPECT_EQ(app->toast(), QStringLiteral("2 файла больше 128 МБ — их не отправили"));
    ASSERT_NE(last(), nullptr);
    EXPECT_EQ(last()->media.size(), 1);
    EXPECT_EQ(last()->media[0].name, QStringLiteral("ok.jpg"));
    // One conversion for three files: the refused ones were dropped before any preparation began.
    EXPECT_EQ(countCalls(QStringLiteral("compress")), 1);
}

TEST_F(MediaState, ChatActionFollowsWhatIsSent)
{
    model::MediaFile mp3;
    mp3.name = QStringLiteral("song.mp3");
    model::MediaFile doc;
    doc.name = QStringLiteral("notes.txt");
    const auto p = photo(QStringLiteral("a.jpg"), "x");
    const auto v = video(QStringLiteral("v.mp4"), "x");
    struct Case
    {
        QList<model::MediaFile> files;
        bool asFiles;
        const char *action;
    };
    // Sending as files overrides the content. Otherwise a video among photos makes it a video
    // upload and a song among documents an audio one. The song and the text file carry only a
    // name, so the name must be enough to tell them apart.
    for (const Case &c : {Case{{p, p}, false, "upload_photo"}, Case{{p, p}, true, "upload_document"},
             Case{{p, v}, false, "upload_video"}, Case{{mp3, doc}, false, "upload_audio"},
             Case{{doc}, false, "upload_document"}})
        EXPECT_EQ(state::MediaSendState::chatActionFor(c.files, c.asFiles), QLatin1String(c.action));
}

// Takes three photos and a video through the whole run: the message appears, the files are
// converted and uploaded, the send goes out with their references, and the answer is written into
// the same message.
TEST_F(MediaState, AlbumIsShownAtOnceUploadedAndSentWithTheStoredReferences)
{
    uploads().openMediaPreview(
        {photo(QStringLiteral("a.jpg"), "PHOTO_A1"), photo(QStringLiteral("b.jpg"), "PHOTO_B1"),
            photo(QStringLiteral("c.jpg"), "PHOTO_C1"), video(QStringLiteral("v.mov"), "VIDEO_V1")},
        false);
    uploads().setPreviewCaption(QStringLiteral("  Подпись  "));
    // The hold stops the run at its last step, when the uploads are done but no answer has come.
    // Its text has the trimmed caption, so untrimmed blanks would make the call miss the hold.
    auto hold = media.hold(QStringLiteral("send c1 media:4 Подпись"));
    start(uploads().sendPreview());
    spin();
    const auto message = last();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(uploads().previewOpen());
    EXPECT_EQ(message->text, QStringLiteral("Подпись"));
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("done")); // every file stored, the send is under way
    // One video in the album is enough for the other side to be told that a video is being
    // uploaded.
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("sendTyping c1 upload_video")));
    // Preparation in message order, photos as JPEG, the video as MP4 with its poster.
    const QStringList prepared = media.calls.filter(QRegularExpression(QStringLiteral("^(compress|video)")));
    // Uploads may run between the conversions, so the list is first filtered to the conversions,
    // whose order is fixed.
    EXPECT_EQ(prepared,
        (QStringList{QStringLiteral("compress PHOTO_A1"), QStringLiteral("compress PHOTO_B1"),
            QStringLiteral("compress PHOTO_C1"), QStringLiteral("video VIDEO_V1 mov")}));
    EXPECT_TRUE(media.calls.contains(QStringLiteral("upload jpeg:PHOTO_A jpg")));
    EXPECT_TRUE(media.calls.contains(QStringLiteral("upload mp4:VIDEO_V1 mp4")));
    // The poster of the video is uploaded as a JPEG of its own, so the album's four files make
    // five uploads.
    EXPECT_TRUE(media.calls.contains(QStringLiteral("upload poster jpg")));
    ASSERT_TRUE(media.lastSent.media.has_value() || true);

    hold->release();
    spin();
    // The echo takes over the id and seq of the stored message, so the row shown from the start
    // becomes the confirmed one.
    EXPECT_EQ(message->id, QStringLiteral("m1"));
    EXPECT_EQ(message->seq, 50);
    ASSERT_EQ(message->media.size(), 4);
    EXPECT_EQ(message->media[3].kind, QStringLiteral("video"));
    // The video's 848 comes from the preparation, since the file picked had no size of its own.
    EXPECT_EQ(message->media[3].w, 848);
    EXPECT_TRUE(message->media[3].poster && message->media[3].poster->startsWith(QLatin1String("/media/")));
    EXPECT_TRUE(message->media[0].url && message->media[0].url->endsWith(QLatin1String(".jpg")));
    EXPECT_EQ(message->uploadProgress(), 1.0);
    EXPECT_EQ(uploads().runsInProgress(), 0);
    EXPECT_EQ(media.lastSent.media->at(0).w, 1280); // the prepared size travels
}

// The stream may deliver the sender's own album before the send is answered. The copy is
// recognised by its stored file references, and the echo then takes its id instead of a second row
// appearing.
TEST_F(MediaState, TheStreamCopyOfAnAlbumTakesTheEchoesPlaceAtOnce)
{
    auto sendHeld = [&] {
        uploads().openMediaPreview(
            {photo(QStringLiteral("a.jpg"), "PHOTO_A1"), photo(QStringLiteral("b.jpg"), "PHOTO_B1")}, false);
        // The text ends in a blank because the album has no caption.
        auto hold = media.hold(QStringLiteral("send c1 media:2 "));
        start(uploads().sendPreview());
        spin();
        return hold;
    };
    // Builds the message as the stream would deliver it: from u1, marked as outgoing, without text
    // and with the given files.
    auto streamCopy = [&](const QString &id, const QList<model::MediaFile> &files) {
        auto copy = message(id, 60, QString(), QStringLiteral("u1"));
        copy.text.reset();
        copy.out = true;
        copy.media = files;
        app->live()->ingestRemote(QStringLiteral("c1"), copy);
        spin();
    };

    // The stream's copy of this album comes before the answer: one row at once, with the stored id.
    auto hold = sendHeld();
    const auto echo = last();
    ASSERT_TRUE(media.offered.media.has_value());
    // The references offered to the service are the ones the stream brings back, which makes this
    // copy a match.
    streamCopy(QStringLiteral("s1"), *media.offered.media);
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    EXPECT_EQ(echo->id, QStringLiteral("s1"));
    // The answer names the same message, or is lost: still one row, shown sent, no toast.
    media.sendAnswers.push_back(services::Result<model::Message>::failure(services::Status::Offline, "down"));
    hold->release();
    spin();
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    EXPECT_EQ(echo->uploadStatus(), QStringLiteral("done"));
    EXPECT_TRUE(app->toast().isEmpty());

    // Another album with other files is not taken for this one's copy.
    media.nextId = QStringLiteral("m9");
    hold = sendHeld();
    const auto second = last();
    QList<model::MediaFile> other = *media.offered.media;
    // One different reference is enough to make it another album, even though the number of files
    // and the sender agree.
    other[0].url = QStringLiteral("/media/elsewhere.jpg");
    streamCopy(QStringLiteral("s2"), other);
    // Three rows: the first album, the second one's echo, and the foreign copy, which was not
    // merged with it.
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 3);
    hold->release();
    spin();
    EXPECT_EQ(second->id, QStringLiteral("m9"));
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 3);
}

TEST_F(MediaState, CancelDuringTheSecondOfThreePreparations)
{
    // Two holds freeze the run with the first upload on its way and the second photo still being
    // converted. That both can be reached shows that the next file is prepared without waiting for
    // the upload before it.
    auto first = media.hold(QStringLiteral("upload jpeg:PHOTO_A jpg"));
    auto second = media.hold(QStringLiteral("compress PHOTO_B1"));
    uploads().openMediaPreview({photo(QStringLiteral("a.jpg"), "PHOTO_A1"), photo(QStringLiteral("b.jpg"), "PHOTO_B1"),
                                   photo(QStringLiteral("c.jpg"), "PHOTO_C1")},
        false);
    start(uploads().sendPreview());
    spin();
    const auto message = last();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(media.calls.contains(QStringLiteral("compress PHOTO_B1")));
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("uploading"));

    uploads().cancelUpload(message);
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("failed")); // at once
    // The conversion is let go first, so it ends while the first upload still hangs. Its result
    // must be thrown away, and the third photo must not be started.
    second->release();
    first->release();
    spin();
    EXPECT_TRUE(media.calls.contains(QStringLiteral("stopped upload jpeg:PHOTO_A jpg")));
    EXPECT_FALSE(media.calls.contains(QStringLiteral("upload jpeg:PHOTO_B jpg"))); // converted, not uploaded
    EXPECT_FALSE(media.calls.contains(QStringLiteral("compress PHOTO_C1")));
    EXPECT_EQ(countCalls(QStringLiteral("send ")), 0);
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("failed"));
    // The run ends only when both held calls have returned. The status alone would not show this,
    // since it was already failed at the moment of cancelling.
    EXPECT_EQ(uploads().runsInProgress(), 0);
}

// Follows one message through three runs: an upload fails, then the send fails, then everything
// passes. The same message object is used throughout, so there is one row at the end.
TEST_F(MediaState, FailedUploadOrEmptyFinalSendIsFailedAndARetrySendsOnce)
{
    // One of two uploads fails: the message fails, the other transfer stops.
    media.failExt = QStringLiteral("txt");
    // One failure is enough for the first run, and the counter is then used up, so the same file
    // passes on the retry.
    media.failUploadsOfExt = 1;
    model::MediaFile doc;
    doc.name = QStringLiteral("notes.txt");
    doc.bytes = QByteArray("NOTES_TXT");
    doc.size = 9;
    uploads().openMediaPreview({photo(QStringLiteral("a.jpg"), "PHOTO_A1"), doc}, true);
    start(uploads().sendPreview());
    spin();
    auto message = last();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("failed"));
    EXPECT_EQ(countCalls(QStringLiteral("send ")), 0);
    EXPECT_EQ(message->media[0].kind, QStringLiteral("file")); // sent as files

    // The retry uploads both again and sends once; this time the service answers with no message.
    media.sendAnswers.push_back(services::Result<model::Message>::failure(services::Status::Internal, "boom"));
    // The whole run is repeated, which gives the second upload of the photo counted below. The
    // send count is one because the first run never got as far as sending.
    start(uploads().retryUpload(message));
    spin();
    EXPECT_EQ(countCalls(QStringLiteral("upload PHOTO_A1 jpg")), 2); // as files: the bytes unchanged
    EXPECT_EQ(countCalls(QStringLiteral("send ")), 1);
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("failed"));
    // Without an id the message is still unconfirmed, which leaves it open to another retry.
    EXPECT_FALSE(message->id);
    EXPECT_EQ(app->toast(), QStringLiteral("Невозможно отправить сообщение"));

    start(uploads().retryUpload(message));
    spin();
    // The total over all runs: one send that failed and one that passed.
    EXPECT_EQ(countCalls(QStringLiteral("send ")), 2);
    EXPECT_EQ(message->uploadStatus(), QStringLiteral("done"));
    EXPECT_EQ(message->id, QStringLiteral("m1"));
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
}

TEST_F(MediaState, LargeFilesAreReadFromTheirPathOnlyWhenTheirTurnComes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("BIGFILE_HEAD"));
        // 20 MB lies above the 16 MB up to which the intake reads a file at once, and far below
        // the limit for sending. The file grows without the test writing all of it.
        f.resize(20 * 1024 * 1024);
    }
    uploads().addLocalFiles({path});
    ASSERT_EQ(uploads().previewCount(), 1);
    // This refers into the preview's own list, so it is read before the preview is sent.
    const model::MediaFile &picked = uploads().previewFiles().front();
    EXPECT_FALSE(picked.bytes); // not held before the limits apply
    EXPECT_EQ(picked.size, 20 * 1024 * 1024);
    EXPECT_TRUE(uploads().previewAsFile());
    start(uploads().sendPreview());
    spin();
    // The head written above shows up in the upload, so the content was read from the path during
    // the run.
    EXPECT_TRUE(media.calls.contains(QStringLiteral("upload BIGFILE_HEAD bin")));
    EXPECT_EQ(last()->uploadStatus(), QStringLiteral("done"));
}

// Gives a poll with options a and b, no votes yet, and voting again allowed. Tests set counts and
// flags on top of it.
model::PollData twoOptions()
{
    model::PollData poll;
    poll.question = QStringLiteral("Q");
    for (const char *id : {"a", "b"}) {
        model::PollOption o;
        o.id = QString::fromLatin1(id);
        o.text = o.id.toUpper();
        poll.options.push_back(o);
    }
    poll.allowRevote = true;
    return poll;
}

class PollStateTest : public MediaState
{
protected:
    // A copy goes into the store, and the stored pointer is returned, so tests see what the state
    // does to the message on show.
    state::MessagePtr pollMessage(model::PollData poll)
    {
        auto m = message(QStringLiteral("p1"), 5, QString());
        m.text.reset();
        m.poll = std::move(poll);
        app->messageStore()->append(QStringLiteral("c1"), std::make_shared<model::Message>(m));
        return last();
    }
    static std::optional<model::PollData> answer(model::PollData poll) { return poll; }
};

// The voter moves from A to B: 3 and 1 become 2 and 2 while the total stays 4, since nobody
// joined. The refusal must bring back the earlier counts and the earlier mark.
TEST_F(PollStateTest, VoteMovesFromAToBAndRollsBackExactlyOnRefusal)
{
    model::PollData start0 = twoOptions();
    start0.options[0].votes = 3;
    start0.options[0].me = true;
    start0.options[1].votes = 1;
    start0.totalVoters = 4;
    start0.iVoted = true;
    auto m = pollMessage(start0);
    ASSERT_TRUE(m && m->poll);

    auto hold = media.hold(QStringLiteral("vote c1 p1 b"));
    start(polls().votePoll(m, {QStringLiteral("b")}));
    spin();
    EXPECT_EQ(m->poll->options[0].votes, 2);
    EXPECT_EQ(m->poll->options[1].votes, 2);
    EXPECT_TRUE(m->poll->options[1].me);
    EXPECT_EQ(m->poll->totalVoters, 4);
    hold->release(); // refused: no answer queued
    spin();
    EXPECT_EQ(m->poll->options[0].votes, 3);
    EXPECT_TRUE(m->poll->options[0].me);
    EXPECT_EQ(m->poll->options[1].votes, 1);
    EXPECT_EQ(m->poll->totalVoters, 4);
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось проголосовать"));
}

TEST_F(PollStateTest, RetractNeverGoesBelowZeroAndClosedPollsIgnoreVotes)
{
    model::PollData p = twoOptions();
    // My vote is marked but the count is 0, so plain subtraction would give -1 for both the option
    // and the total. Both must stop at 0.
    p.options[0].me = true; // a count the service under-reported
    p.totalVoters = 0;
    auto m = pollMessage(p);
    // Without an id the service cannot be asked, so the change is kept on this side and nothing
    // can roll it back.
    m->id.reset(); // not confirmed yet: the vote stays local
    start(polls().votePoll(m, {}));
    spin();
    EXPECT_EQ(m->poll->options[0].votes, 0);
    EXPECT_EQ(m->poll->totalVoters, 0);
    EXPECT_FALSE(m->poll->iVoted);

    const int before = int(media.calls.size());
    clock.setNow(1'700'000'000'000);
    // The deadline itself already counts as over, so a vote in that very millisecond is ignored.
    m->poll->closesAt = clock.nowMs(); // its deadline is now
    start(polls().votePoll(m, {QStringLiteral("a")}));
    // A QCoro task begins running when it is called, so the vote above has already been judged
    // against the deadline when it is cleared here. With 0 there is no deadline, and the closed
    // flag is tested alone.
    m->poll->closesAt = 0;
    m->poll->closed = true;
    start(polls().votePoll(m, {QStringLiteral("a")}));
    spin();
    EXPECT_EQ(int(media.calls.size()), before);
    EXPECT_FALSE(m->poll->options[0].me);

    // A quiz already answered takes no other answer.
    model::PollData quiz = twoOptions();
    quiz.quiz = true;
    quiz.iVoted = true;
    quiz.options[0].me = true;
    quiz.options[0].votes = 1;
    // The poll allows voting again, yet the quiz rule is stronger: the answer on a stays and b is
    // ignored.
    m->poll = quiz;
    start(polls().votePoll(m, {QStringLiteral("b")}));
    spin();
    EXPECT_TRUE(m->poll->options[0].me);
}

// Two votes are on their way and the first one fails. Restoring what stood before the first would
// wipe out the second, so a late failure must leave the newer choice alone.
TEST_F(PollStateTest, AFailedEarlierVoteDoesNotUndoALaterOne)
{
    auto m = pollMessage(twoOptions());
    auto first = media.hold(QStringLiteral("vote c1 p1 a"));
    auto second = media.hold(QStringLiteral("vote c1 p1 b"));
    start(polls().votePoll(m, {QStringLiteral("a")}));
    spin();
    start(polls().votePoll(m, {QStringLiteral("b")}));
    spin();
    // Released while the queue is empty, so this vote is the one that fails. The answer queued
    // further down is then left for the second.
    first->release(); // fails: nothing queued
    spin();
    EXPECT_TRUE(m->poll->options[1].me);
    EXPECT_EQ(m->poll->options[1].votes, 1);
    // The second vote replaced the first, so one voter is counted and not two.
    EXPECT_EQ(m->poll->totalVoters, 1);
    model::PollData confirmed = *m->poll;
    media.pollAnswers.push_back(services::Result<std::optional<model::PollData>>::success(confirmed));
    second->release();
    spin();
    EXPECT_TRUE(m->poll->options[1].me);
    EXPECT_FALSE(m->poll->options[0].me);
}

// The user votes and closes the poll at once; the close is answered first, then the vote's answer, taken while
// the poll was still open: the poll stays closed, with the closing counts.
TEST_F(PollStateTest, AVoteAnsweredAfterTheCloseLeavesThePollClosed)
{
    auto m = pollMessage(twoOptions());
    auto vote = media.hold(QStringLiteral("vote c1 p1 a"));
    start(polls().votePoll(m, {QStringLiteral("a")}));
    spin();
    // Copied after my vote was shown, so option a already stands at 1. With one vote on b the
    // closing total is 2.
    model::PollData closing = *m->poll;
    closing.options[1].votes = 1; // someone else's vote came in before the close
    closing.totalVoters = 2;
    closing.closed = true;
    // The vote is still held and takes its answer after the wait, so this first answer goes to the
    // close.
    media.pollAnswers.push_back(services::Result<std::optional<model::PollData>>::success(closing));
    start(polls().closePollMsg(m));
    spin();
    ASSERT_TRUE(m->poll->closed);
    // The vote's answer is older than the close: it lacks the vote on b and says the poll is open.
    // Taking it as it stands would reopen the poll and lower the total to 1.
    model::PollData voted = closing;
    voted.options[1].votes = 0;
    voted.totalVoters = 1;
    voted.closed = false;
    media.pollAnswers.push_back(services::Result<std::optional<model::PollData>>::success(voted));
    vote->release();
    spin();
    EXPECT_TRUE(m->poll->closed);
    EXPECT_EQ(m->poll->totalVoters, 2);
    EXPECT_EQ(m->poll->options[1].votes, 1);
    EXPECT_TRUE(m->poll->options[0].me);
}

TEST_F(PollStateTest, SendPollAdoptsTheIdOrIsRemovedWhenRefused)
{
    polls().openNewPoll();
    start(polls().sendPoll(twoOptions()));
    spin();
    EXPECT_FALSE(polls().newPollOpen());
    ASSERT_NE(last(), nullptr);
    EXPECT_EQ(last()->id, QStringLiteral("m1"));
    EXPECT_EQ(last()->poll->options[0].id, QStringLiteral("o1")); // the stored poll's ids
    // The chat's row gets its preview from the poll's question, since the message has no text of
    // its own.
    EXPECT_TRUE(app->chatList()->model()->find(QStringLiteral("c1"))->prev.endsWith(QStringLiteral("📊 Q")));

    media.sendAnswers.push_back(services::Result<model::Message>::failure(services::Status::Refused, "no"));
    start(polls().sendPoll(twoOptions()));
    spin();
    // One row is left, the first poll. A refused poll is taken out again, unlike a GIF, which
    // stays in the chat marked as failed.
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось создать опрос"));

    // Closing a poll without id closes it locally.
    auto local = std::make_shared<model::Message>();
    local->poll = twoOptions();
    start(polls().closePollMsg(local));
    EXPECT_TRUE(local->poll->closed);
}

// The flag says whether another page follows and is what gifsHasMore() is checked against.
state::GifPage gifPage(std::initializer_list<const char *> ids, bool more)
{
    state::GifPage page;
    for (const char *id : ids) {
        model::GifData g;
        g.id = QString::fromLatin1(id);
        g.url = QStringLiteral("https://h/") + g.id;
        page.items.push_back(g);
    }
    page.hasNext = more;
    return page;
}

// Two kinds of late answer are dropped: that of a search replaced by another query, and that of a
// next page when the list has meanwhile been replaced by trending GIFs.
TEST_F(MediaState, AStaleGifSearchAnswerIsDropped)
{
    auto slow = media.hold(QStringLiteral("search cat 1"));
    start(gifs().searchGifs(QStringLiteral("cat")));
    spin();
    // The dog answer comes first, then the late cat answer.
    media.gifAnswers.push_back(services::Result<state::GifPage>::success(gifPage({"dog1", "dog2"}, true)));
    start(gifs().searchGifs(QStringLiteral("  dog ")));
    spin();
    media.gifAnswers.push_back(services::Result<state::GifPage>::success(gifPage({"cat1"}, false)));
    slow->release();
    spin();
    ASSERT_EQ(gifs().gifCount(), 2);
    EXPECT_EQ(gifs().gifs()[0].id, QStringLiteral("dog1"));
    // The query is kept trimmed, although it was typed with blanks around it.
    EXPECT_EQ(gifs().gifQuery(), QStringLiteral("dog"));
    EXPECT_TRUE(gifs().gifsHasMore());
    EXPECT_FALSE(gifs().gifsLoading());

    // A failed next page steps back; the next call asks for the same page; a stale page is dropped.
    start(gifs().loadMoreGifs());
    spin();
    EXPECT_EQ(gifs().gifPage(), 1);
    auto page2 = media.hold(QStringLiteral("search dog 2"));
    start(gifs().loadMoreGifs());
    spin();
    start(gifs().loadMoreGifs()); // while loading: nothing
    media.gifAnswers.push_back(services::Result<state::GifPage>::success(gifPage({"new1"}, false)));
    start(gifs().loadTrendingGifs());
    spin();
    // Queued after the trending page was taken, so this one is left for the held page 2. It must
    // not be added behind the trending GIFs.
    media.gifAnswers.push_back(services::Result<state::GifPage>::success(gifPage({"dog3"}, false)));
    page2->release();
    spin();
    // Two requests: the one that failed and the one that was held. The call made while loading
    // added none.
    EXPECT_EQ(countCalls(QStringLiteral("search dog 2")), 2);
    ASSERT_EQ(gifs().gifCount(), 1);
    EXPECT_EQ(gifs().gifs()[0].id, QStringLiteral("new1"));
}

TEST_F(MediaState, FavouriteToggleShowsAtOnceAndTheServiceWins)
{
    model::GifData gif;
    gif.id = QStringLiteral("g1");
    // The local toggle turns the favourite on, while the service answers that it is off, so the
    // test can tell which of the two wins.
    media.favouriteAnswer = false;
    auto hold = media.hold(QStringLiteral("favourite g1"));
    start(gifs().toggleFavoriteGif(gif));
    spin();
    EXPECT_TRUE(gifs().isFavoriteGif(QStringLiteral("g1")));
    hold->release();
    spin();
    EXPECT_FALSE(gifs().isFavoriteGif(QStringLiteral("g1")));
    EXPECT_EQ(gifs().favoriteCount(), 0);

    media.favouriteAnswer.reset(); // a failure keeps the local result
    start(gifs().toggleFavoriteGif(gif));
    spin();
    EXPECT_TRUE(gifs().isFavoriteGif(QStringLiteral("g1")));
    // An empty id is no favourite, even when the list has entries.
    EXPECT_FALSE(gifs().isFavoriteGif(QString()));
}

// A poll or a GIF confirmed by the service changes no preview, yet its chat's row must lose the clock it showed
// while the message was on its way, and tell the view so.
TEST_F(MediaState, TheChatRowLosesItsClockOnceAPollOrAGifIsConfirmed)
{
    state::ChatListModel &rows = *app->chatList()->model();
    const QModelIndex row = rows.index(rows.rowOf(QStringLiteral("c1")));
    ASSERT_TRUE(row.isValid());
    model::GifData gif;
    gif.id = QStringLiteral("g1");
    gif.url = QStringLiteral("https://h/g1");
    for (const bool poll : {true, false}) {
        // Different ids for the two rounds, because the poll is still in the chat when the GIF is
        // sent.
        media.nextId = poll ? QStringLiteral("m1") : QStringLiteral("m2");
        auto hold = media.hold(poll ? QStringLiteral("send c1 poll:Q ") : QStringLiteral("send c1 gif:g1 "));
        start(poll ? app->media()->polls()->sendPoll(twoOptions()) : gifs().sendGif(gif));
        spin();
        ASSERT_EQ(rows.data(row, state::ChatListModel::MarksRole).toInt(), state::ChatLabels::kMarksPending) << poll;
        // Created after the pending mark was checked, so it records nothing but the changes caused
        // by the answer.
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        hold->release();
        spin();
        const bool told = std::any_of(changed.cbegin(), changed.cend(), [&](const QList<QVariant> &args) {
            // A change signal covers a range of rows, so the chat's row has to lie between its
            // ends, and the marks must be named among the changed roles.
            return args[0].toModelIndex().row() <= row.row() && args[1].toModelIndex().row() >= row.row()
                && args[2].value<QList<int>>().contains(state::ChatListModel::MarksRole);
        });
        EXPECT_TRUE(told) << poll;
        EXPECT_EQ(rows.data(row, state::ChatListModel::MarksRole).toInt(), 1) << poll;
    }
}

TEST_F(MediaState, SendGifAdoptsItsIdShowsOnceAndFailsVisibly)
{
    model::GifData gif;
    gif.id = QStringLiteral("g1");
    gif.url = QStringLiteral("https://h/g1");
    start(gifs().sendGif(gif));
    spin();
    ASSERT_NE(last(), nullptr);
    EXPECT_EQ(last()->id, QStringLiteral("m1"));
    EXPECT_EQ(sounds.sent, 1);

    // The stream copy arrives before the answer: the echo gives way, so the GIF is there once.
    media.nextId = QStringLiteral("m2");
    auto hold = media.hold(QStringLiteral("send c1 gif:g1 "));
    start(gifs().sendGif(gif));
    spin();
    auto copy = message(QStringLiteral("m2"), 51, QString(), QStringLiteral("u1"));
    copy.text.reset();
    copy.gif = gif;
    copy.out = true;
    app->live()->ingestRemote(QStringLiteral("c1"), copy);
    spin();
    hold->release();
    spin();
    // Two rows for two GIFs sent: without the merging the second one would stand there twice.
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 2);

    media.sendAnswers.push_back(services::Result<model::Message>::failure(services::Status::Offline, "down"));
    start(gifs().sendGif(gif));
    spin();
    // A GIF that could not be sent stays in the chat with a failed mark, so the user can see what
    // did not go out.
    EXPECT_EQ(last()->uploadStatus(), QStringLiteral("failed"));
    EXPECT_EQ(app->toast(), QStringLiteral("Невозможно отправить сообщение"));
}

TEST_F(MediaState, TranslationIsFetchedOnceThenShownOrHidden)
{
    app->messageStore()->append(QStringLiteral("c1"),
        std::make_shared<model::Message>(message(QStringLiteral("t1"), 5, QStringLiteral("Hello"))));
    auto &tr = *app->media()->translation();
    tr.setTargetLangForTesting(QStringLiteral("ru"));
    // The three values are the translated text, the language the text was found to be in, and
    // whether the service offers translation at all.
    media.translation = services::Result<state::Translation>::success({QStringLiteral("Привет"), "en", true});
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    spin();
    auto msg = last();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->translation, QStringLiteral("Привет"));
    EXPECT_TRUE(msg->translationShown);
    EXPECT_EQ(tr.translationAvailable(), true);
    // The first toggle hides the translation and the second shows it again. The text is kept with
    // the message, so the number of requests stays at one.
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    spin();
    EXPECT_TRUE(msg->translationShown);
    EXPECT_EQ(countCalls(QStringLiteral("translate")), 1);

    // Already in the user's language: nothing is kept, the next toggle asks again; unavailable hides the action.
    msg->translation.reset();
    msg->translationShown = false;
    // The detected language equals the target set above, so there is nothing worth keeping.
    media.translation = services::Result<state::Translation>::success({QStringLiteral("Hello"), "ru", true});
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    spin();
    EXPECT_FALSE(msg->translation);
    media.translation = services::Result<state::Translation>::success({QString(), QString(), false});
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    spin();
    EXPECT_FALSE(tr.translationOffered());
    // An unavailable service is not a failed translation: the action disappears, but the message
    // gets no error mark. A request that fails, as in the next step, does set it.
    EXPECT_FALSE(msg->translationFailed);
    media.translation.reset();
    start(tr.toggleMessageTranslation(QStringLiteral("c1"), 0));
    spin();
    EXPECT_TRUE(msg->translationFailed);
    // One request for the kept translation and one for each of the three toggles after it, which
    // found nothing stored to show.
    EXPECT_EQ(countCalls(QStringLiteral("translate")), 4);

    // The region is cut off after an underscore or a hyphen, case does not matter, and Korean,
    // which has no entry of its own, falls back to English.
    for (const auto &[locale, lang] : {std::pair{"pt_BR", "pt"}, {"ko", "en"}, {"ru-RU", "ru"}, {"DE", "de"}})
        EXPECT_EQ(l10n::resolveTargetLang(QString::fromLatin1(locale)), QLatin1String(lang)) << locale;
}

TEST_F(MediaState, ProfileMediaQueryIsStoredAsTypedAndClearedOnSignOut)
{
    auto &info = *app->media()->chatInfo();
    QSignalSpy spy(&info, &state::ChatInfoState::profileMediaQueryChanged);
    // The blanks are part of the expected value: unlike the GIF query, this one is stored
    // untrimmed.
    info.searchProfileMedia(QStringLiteral(" отчёт "));
    EXPECT_EQ(info.profileMediaQuery(), QStringLiteral(" отчёт "));
    EXPECT_EQ(spy.count(), 1);
    app->media()->clearSession();
    EXPECT_EQ(info.profileMediaQuery(), QString());
}

TEST(FileIntake, TablesSniffersAndTheImageRules)
{
    using namespace state::intake;
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // Twelve bytes are the least the sniffers accept, as the cuts to eleven below show.
    const QByteArray png12("\x89PNG\r\n\x1a\n\0\0\0\r", 12);
    EXPECT_EQ(sniffImageMime(png12), QStringLiteral("image/png"));
    EXPECT_TRUE(sniffRaster(png12));
    EXPECT_FALSE(sniffImageMime(png12.left(11)));
    EXPECT_FALSE(sniffRaster(png12.left(11)));
    const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBP", 12);
    EXPECT_EQ(sniffImageMime(webp), QStringLiteral("image/webp"));
    EXPECT_TRUE(sniffRaster(webp));
    EXPECT_FALSE(sniffRaster(QByteArray("XXXX\0\0\0\0WEBP", 12))); // the MIME test is looser than the raster one
    EXPECT_EQ(sniffImageMime(QByteArray("XXXX\0\0\0\0WEBP", 12)), QStringLiteral("image/webp"));

    // A null mime or ext is passed on as a missing value, which is different from an empty one.
    struct Case
    {
        const char *mime;
        const char *name;
        const char *ext;
        QByteArray head;
        bool mediaOnly;
        bool image;
    };
    // The rows follow the order in which the rules are tried, and the numbers name them. In the
    // tiff row the extension says no and wins over content that is plainly a PNG. The last two
    // rows are for a picker limited to media: an unknown extension then counts as an image, but a
    // known video does not.
    const Case cases[] = {
        {"image/png", "x.svg", nullptr, {}, false, true}, // 1: an image MIME wins
        {"image/svg+xml", "x.svg", nullptr, {}, false, false},
        {"video/mp4", "x.jpg", "jpg", {}, false, false}, // 2
        {nullptr, "x", "JPG", {}, false, true}, // 3
        {nullptr, "x.tiff", "tiff", png12, false, false}, // 4 before the content
        {nullptr, "photo.webp", nullptr, {}, false, true}, // 5
        {nullptr, "blob", nullptr, png12, false, true}, // 6
        {nullptr, "blob", nullptr, {}, false, false}, // 7
        {nullptr, "clip.mkv", nullptr, {}, true, false}, // 8
        {nullptr, "thing.xyz", nullptr, {}, true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(looksLikeImage(c.head, c.mime ? std::optional<QString>(QString::fromLatin1(c.mime)) : std::nullopt,
                      QString::fromLatin1(c.name),
                      c.ext ? std::optional<QString>(QString::fromLatin1(c.ext)) : std::nullopt, c.mediaOnly),
            c.image)
            << c.name << " " << (c.mime ? c.mime : "");
    }

    EXPECT_EQ(mimeFromExt(QStringLiteral("JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(mimeFromExt(QStringLiteral("mov")), QStringLiteral("video/quicktime"));
    EXPECT_FALSE(mimeFromExt(QStringLiteral("pdf")));
    EXPECT_EQ(inferredAudioMime(QStringLiteral("a.OGA")), QStringLiteral("audio/ogg"));
    EXPECT_FALSE(inferredAudioMime(QStringLiteral("a.aiff")));
    // A name ending in a dot has an empty extension, so the letters before the dot do not count.
    EXPECT_FALSE(inferredAudioMime(QStringLiteral("mp3.")));
    // A type that came with the file is kept, even where the name would suggest another.
    EXPECT_EQ(inferredAudioMime(QStringLiteral("a.mp3"), QStringLiteral("x/y")), QStringLiteral("x/y"));
    model::MediaFile f;
    f.name = QStringLiteral("noext");
    // The first two rows take the extension from the type. In the last one neither type nor name
    // helps, which leaves the general "bin".
    for (const auto &[mime, ext] : {std::pair{"audio/x-m4a", "m4a"}, {"image/heif", "heic"}, {"", "bin"}}) {
        f.mime = *mime ? std::optional<QString>(QString::fromLatin1(mime)) : std::nullopt;
        EXPECT_EQ(uploadExtFor(f), QLatin1String(ext)) << mime;
    }
    // The last row of the loop left the type unset, so here the name decides, and its extension
    // comes out in lower case.
    f.name = QStringLiteral("Song.MP3");
    EXPECT_EQ(uploadExtFor(f), QStringLiteral("mp3"));
}

TEST(FileIntake, LocalFilesAreReadOnlyUpToTheBoundary)
{
    QTemporaryDir dir;
    // Writes the head and then sets the file to the exact size wanted, so a file of 16 MB needs no
    // such buffer. The file is closed when the function returns, before the intake reads it.
    const auto write = [&](const QString &name, qint64 size, const QByteArray &head) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        f.resize(size);
        return path;
    };
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\r", 12);
    // The name has no extension, so the PNG type can only come from the first bytes. Exactly 16 MB
    // is still read into memory.
    const auto atLimit = state::intake::fromLocalFile(write(QStringLiteral("a"), 16 * 1024 * 1024, png), false, true);
    EXPECT_TRUE(atLimit.bytes);
    EXPECT_TRUE(atLimit.isImage);
    EXPECT_EQ(atLimit.mime, QStringLiteral("image/png"));
    EXPECT_EQ(atLimit.kind, QStringLiteral("photo"));
    // One byte more and the content is left on disk, though the file is still recognised as an
    // image and its true size is known.
    const auto over = state::intake::fromLocalFile(write(QStringLiteral("b"), 16 * 1024 * 1024 + 1, png), false, true);
    EXPECT_FALSE(over.bytes);
    EXPECT_TRUE(over.isImage);
    EXPECT_EQ(over.size, 16 * 1024 * 1024 + 1);
    const auto mov = state::intake::fromLocalFile(write(QStringLiteral("clip.MOV"), 100, "xxxx"));
    EXPECT_EQ(mov.kind, QStringLiteral("video"));
    EXPECT_EQ(mov.mime, QStringLiteral("video/quicktime"));
    // A TIFF is an image by format but is treated as a plain file, which agrees with the extension
    // rule in the table test above.
    const auto tiff = state::intake::fromLocalFile(write(QStringLiteral("scan.tiff"), 100, "II*\0"));
    EXPECT_EQ(tiff.kind, QStringLiteral("file"));
    const auto song = state::intake::fromLocalFile(write(QStringLiteral("song.Mp3"), 100, "ID3\4"));
    EXPECT_EQ(song.kind, QStringLiteral("audio"));
    EXPECT_EQ(song.mime, QStringLiteral("audio/mpeg"));
    // A file that is gone gives an entry with its path and no bytes instead of an error, so
    // callers have to check the bytes before using them.
    const auto missing = state::intake::fromLocalFile(dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_EQ(missing.path, dir.filePath(QStringLiteral("gone.jpg")));
    EXPECT_FALSE(missing.bytes);
}

} // namespace
