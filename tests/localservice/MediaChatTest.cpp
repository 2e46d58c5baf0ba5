// The local service as a media host for chats, over real TLS: album and GIF parts of messages, polls voted
// by two people, favourite GIFs, the GIF proxy through the app's own GIF client, byte ranges, upload limits
// and the fixed translation table.
#include "LocalServiceFixture.h"

#include "services/gifs/KlipyService.h"
#include "services/media/MediaHost.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using localtest::ServiceProcess;
using localtest::Session;

namespace {

// The chat tests post here as Anna and read the result back as Boris, so both accounts have to be
// able to see this chat.
const QString kGroup = QStringLiteral("g4");

// Blocks the test until the coroutine finishes by running a nested event loop, so network replies
// are still delivered while the test body stands still. The task is moved because a QCoro task
// cannot be copied.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds a three-option poll with no option ids: the service hands them out in order as o1, o2,
// o3, and the tests address the options by those ids. A quiz differs in two ways: it forbids
// changing a vote and it names a correct option.
model::PollData newPoll(bool quiz = false)
{
    model::PollData poll;
    poll.question = QStringLiteral("Куда идём?");
    for (const QString &text : {QStringLiteral("Кино"), QStringLiteral("Парк"), QStringLiteral("Домой")}) {
        model::PollOption option;
        option.text = text;
        poll.options.push_back(option);
    }
    poll.allowRevote = !quiz;
    poll.quiz = quiz;
    // Names the second option before any ids exist, so it relies on the service numbering options
    // from o1 in the order they were pushed.
    if (quiz)
        poll.correctId = QStringLiteral("o2");
    return poll;
}

// Returns -1 when the poll has no such option, so a lost or renumbered option cannot pass for one
// with zero votes.
int votesOf(const model::PollData &poll, const QString &id)
{
    for (const auto &option : poll.options)
        if (option.id == id)
            return option.votes;
    return -1;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory,
// service process and pair of signed-in accounts, and no votes or favourites leak between tests.
class MediaChat : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, which is why the bodies dereference
    // both sessions without checking them again. If the service does not start, its own output
    // becomes the failure message.
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
    }

    // Describes how app clients reach the service. It holds a pointer to the fixture's network
    // manager, so it must not outlive the fixture, and the token is captured by value, so it stays
    // the same for the endpoint's lifetime. An empty token gives an anonymous endpoint.
    services::HttpsEndpoint endpoint(const QString &token)
    {
        services::HttpsEndpoint ep;
        ep.network = &network;
        ep.baseUrl = service.httpsBase();
        ep.token = [token] { return token; };
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the whole CA list with the service's own certificate. Peer verification stays
        // switched on, and the locally issued certificate passes it without touching the machine's
        // trust store.
        ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
        ep.ssl = ssl;
        return ep;
    }

    // Blocking GET that returns the HTTP status and the body. It sends no Authorization header, so
    // an address that needs permission has to carry it in itself. If no HTTP response arrives, the
    // status attribute is missing and reads as 0.
    std::pair<int, QByteArray> get(const QString &url, const QByteArray &range = {}, QByteArray *contentRange = nullptr)
    {
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(*endpoint({}).ssl);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        // The reply signals completion through the event loop, which is not running yet, so
        // connecting after get() does not miss it.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A missing header reads as an empty array, which is what the full 200 download expects.
        if (contentRange)
            *contentRange = reply->rawHeader("Content-Range");
        // The body is copied out before the reply is handed over for deletion.
        std::pair out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return out;
    }

    // Order matters here: the service takes its path from the directory, so the directory must be
    // built first. Destruction runs in reverse, so the sessions go before the network manager and
    // the service, and the directory goes last.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    QNetworkAccessManager network;
    std::unique_ptr<Session> anna;
    std::unique_ptr<Session> boris;
};

TEST_F(MediaChat, AlbumAndGifPartsTravelWithTheMessageAndShowInTheChatList)
{
    QList<model::MediaFile> album;
    for (int i = 0; i < 3; ++i) {
        model::MediaFile photo;
        photo.name = QStringLiteral("p%1.jpg").arg(i);
        photo.url = QStringLiteral("/media/p%1.jpg").arg(i);
        photo.kind = QStringLiteral("photo");
        photo.w = 1280;
        photo.h = 960;
        album.push_back(photo);
    }
    services::SendParts parts;
    parts.media = album;
    const auto sent = await(anna->client->chats().sendText(kGroup, QStringLiteral("Подпись"), parts));
    ASSERT_TRUE(sent.ok()) << sent.message.toStdString();
    ASSERT_EQ(sent.value->media.size(), 3);
    EXPECT_EQ(sent.value->media[2].url, QStringLiteral("/media/p2.jpg"));
    EXPECT_EQ(sent.value->media[0].kind, QStringLiteral("photo"));

    model::GifData gif;
    gif.id = QStringLiteral("lg01");
    // The reserved .invalid domain never resolves, so this address serves only as data to be
    // carried along.
    gif.url = QStringLiteral("https://example.invalid/a.gif");
    gif.width = 160;
    gif.height = 90;
    services::SendParts gifParts;
    gifParts.gif = gif;
    // The text is empty on purpose: the GIF part alone makes the message acceptable.
    const auto gifSent = await(anna->client->chats().sendText(kGroup, QString(), gifParts));
    ASSERT_TRUE(gifSent.ok()) << gifSent.message.toStdString();

    // Boris reads both back, and the chat list names the GIF.
    const auto page = boris->history(kGroup);
    // Only a lower bound, since the group may already hold messages. The newest comes last, so the
    // GIF is at the back and the album just before it.
    ASSERT_GE(page.messages.size(), 2);
    const model::Message &last = page.messages.back();
    ASSERT_TRUE(last.gif);
    EXPECT_EQ(last.gif->id, QStringLiteral("lg01"));
    EXPECT_EQ(page.messages[page.messages.size() - 2].media.size(), 3);
    for (const auto &chat : boris->chats()) {
        if (chat.id == kGroup) {
            EXPECT_EQ(chat.prev, QStringLiteral("GIF"));
        }
    }

    // An empty message with no parts is still refused.
    EXPECT_FALSE(await(anna->client->chats().sendText(kGroup, QString())).ok());
}

// The steps build on one another, so their order matters. Votes on o1/o2 go from 2/0 to 1/1 when
// Boris moves, then to 0/1 when Anna retracts, and that last state is what the history must show
// at the end.
TEST_F(MediaChat, PollIsVotedByBothMovedAndClosed)
{
    services::SendParts parts;
    parts.poll = newPoll();
    const auto sent = await(anna->client->chats().sendText(kGroup, QString(), parts));
    ASSERT_TRUE(sent.ok() && sent.value->poll) << sent.message.toStdString();
    const QString id = *sent.value->id;
    ASSERT_EQ(sent.value->poll->options.size(), 3);
    EXPECT_EQ(sent.value->poll->options[0].id, QStringLiteral("o1"));

    auto &annaChats = anna->client->chats();
    auto &borisChats = boris->client->chats();
    auto a = await(annaChats.votePoll(kGroup, id, {QStringLiteral("o1")}));
    // Two checks: the call succeeded, and the result holds a poll. The second is why the lines
    // below dereference twice.
    ASSERT_TRUE(a.ok() && *a.value);
    auto b = await(borisChats.votePoll(kGroup, id, {QStringLiteral("o1")}));
    ASSERT_TRUE(b.ok() && *b.value);
    EXPECT_EQ((*b.value)->totalVoters, 2);
    EXPECT_EQ(votesOf(**b.value, QStringLiteral("o1")), 2);
    EXPECT_TRUE((*b.value)->iVoted);

    // Boris moves his vote from A to B: one vote moves, the total stays.
    b = await(borisChats.votePoll(kGroup, id, {QStringLiteral("o2")}));
    ASSERT_TRUE(b.ok() && *b.value);
    EXPECT_EQ(votesOf(**b.value, QStringLiteral("o1")), 1);
    EXPECT_EQ(votesOf(**b.value, QStringLiteral("o2")), 1);
    EXPECT_EQ((*b.value)->totalVoters, 2);

    // Two options in a single-choice poll, an unknown option: refused, nothing changes.
    EXPECT_FALSE(await(borisChats.votePoll(kGroup, id, {QStringLiteral("o1"), QStringLiteral("o2")})).ok());
    EXPECT_FALSE(await(borisChats.votePoll(kGroup, id, {QStringLiteral("o9")})).ok());

    // Anna retracts; Anna adds an option.
    a = await(annaChats.votePoll(kGroup, id, {}));
    ASSERT_TRUE(a.ok() && *a.value);
    EXPECT_FALSE((*a.value)->iVoted);
    EXPECT_EQ((*a.value)->totalVoters, 1);
    a = await(annaChats.addPollOption(kGroup, id, QStringLiteral("Театр")));
    ASSERT_TRUE(a.ok() && *a.value);
    ASSERT_EQ((*a.value)->options.size(), 4);
    EXPECT_EQ((*a.value)->options[3].id, QStringLiteral("o4"));

    // Boris may not close Anna's poll; Anna closes it, and a closed poll takes no vote.
    EXPECT_FALSE(await(borisChats.closePoll(kGroup, id)).ok());
    a = await(annaChats.closePoll(kGroup, id));
    ASSERT_TRUE(a.ok() && *a.value);
    EXPECT_TRUE((*a.value)->closed);
    // Anna has no vote at this point and the poll allows revoting, so the refusal can only come
    // from the poll being closed.
    EXPECT_FALSE(await(annaChats.votePoll(kGroup, id, {QStringLiteral("o3")})).ok());

    // Boris sees the same poll in the history, with his own mark.
    const auto page = boris->history(kGroup);
    ASSERT_FALSE(page.messages.empty());
    const model::Message &poll = page.messages.back();
    ASSERT_TRUE(poll.poll);
    EXPECT_TRUE(poll.poll->closed);
    // The mark depends on who is reading: Anna's last copy said she had not voted, while Boris
    // still has his vote on o2.
    EXPECT_TRUE(poll.poll->iVoted);
    EXPECT_EQ(votesOf(*poll.poll, QStringLiteral("o2")), 1);
}

TEST_F(MediaChat, QuizVoteCannotChangeButCanBeRetracted)
{
    services::SendParts parts;
    parts.poll = newPoll(true);
    const auto sent = await(anna->client->chats().sendText(kGroup, QString(), parts));
    ASSERT_TRUE(sent.ok());
    const QString id = *sent.value->id;
    auto &chats = boris->client->chats();
    ASSERT_TRUE(await(chats.votePoll(kGroup, id, {QStringLiteral("o1")})).ok());
    // Refused because newPoll(true) turns revoting off. The empty list below is still accepted and
    // brings the voter count back to 0.
    EXPECT_FALSE(await(chats.votePoll(kGroup, id, {QStringLiteral("o2")})).ok());
    const auto retracted = await(chats.votePoll(kGroup, id, {}));
    ASSERT_TRUE(retracted.ok() && *retracted.value);
    EXPECT_EQ((*retracted.value)->totalVoters, 0);
}

TEST_F(MediaChat, FavouriteGifsToggleAndSurviveARestart)
{
    auto &chats = anna->client->chats();
    model::GifData gif;
    gif.id = QStringLiteral("lg03");
    gif.url = QStringLiteral("https://127.0.0.1/x.gif");
    gif.title = QStringLiteral("party time");
    auto on = await(chats.toggleFavoriteGif(gif));
    ASSERT_TRUE(on.ok());
    EXPECT_TRUE(*on.value);
    // Only the id changes, while address and title stay the same, so two list entries show that
    // favourites are told apart by id.
    gif.id = QStringLiteral("lg04");
    ASSERT_TRUE(await(chats.toggleFavoriteGif(gif)).ok());
    auto list = await(chats.listFavoriteGifs());
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value->size(), 2);
    EXPECT_EQ(list.value->at(0).id, QStringLiteral("lg04")); // newest first

    auto off = await(chats.toggleFavoriteGif(gif));
    ASSERT_TRUE(off.ok());
    EXPECT_FALSE(*off.value);
    // Boris's favourites are his own.
    EXPECT_TRUE(await(boris->client->chats().listFavoriteGifs()).value->isEmpty());

    // The restarted process uses the same directory, so whatever it lists afterwards was read back
    // from disk. Of lg03 and lg04 only lg03 remains, since lg04 was toggled off above.
    service.stop();
    ASSERT_TRUE(service.start({}));
    auto again = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(again);
    list = await(again->client->chats().listFavoriteGifs());
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value->size(), 1);
    // The title must survive too, so storing just the id would not be enough.
    EXPECT_EQ(list.value->at(0).title, QStringLiteral("party time"));
}

TEST_F(MediaChat, TranslationComesFromTheFixedTable)
{
    struct Case
    {
        QString text, target, expected, source;
    };
    // No source language is passed, so the service has to work it out. The last two rows are the
    // edge cases: text already in the target language comes back unchanged, and text outside the
    // table comes back with the target in brackets before it.
    const Case cases[] = {
        {QStringLiteral("Привет"), QStringLiteral("en"), QStringLiteral("Hello"), QStringLiteral("ru")},
        {QStringLiteral("Как дела?"), QStringLiteral("de"), QStringLiteral("Wie geht's?"), QStringLiteral("ru")},
        {QStringLiteral("Thank you"), QStringLiteral("ru"), QStringLiteral("Спасибо"), QStringLiteral("en")},
        {QStringLiteral("Привет"), QStringLiteral("ru"), QStringLiteral("Привет"), QStringLiteral("ru")},
        {QStringLiteral("Что-то ещё"), QStringLiteral("en"), QStringLiteral("[en] Что-то ещё"), QStringLiteral("ru")},
    };
    for (const Case &c : cases) {
        const auto result = await(anna->client->chats().translateText(c.text, c.target));
        ASSERT_TRUE(result.ok()) << c.text.toStdString();
        EXPECT_EQ(result.value->translated, c.expected) << c.text.toStdString();
        EXPECT_EQ(result.value->sourceLang, c.source) << c.text.toStdString();
    }
}

TEST_F(MediaChat, GifProxyPagesThroughTheCatalogueWithTheAppsClient)
{
    const services::KlipyService gifs(endpoint(anna->token));
    const auto first = await(gifs.trending(1));
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    // Page one must be full and page two holds the remaining 6, so these checks fix the catalogue
    // size at kPerPage + 6. Adding or removing a GIF means updating them.
    EXPECT_EQ(first.value->items.size(), services::KlipyService::kPerPage);
    EXPECT_TRUE(first.value->hasNext);
    const auto second = await(gifs.trending(2));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value->items.size(), 6);
    EXPECT_FALSE(second.value->hasNext);

    const auto cats = await(gifs.search(QStringLiteral("cat"), 1));
    ASSERT_TRUE(cats.ok());
    ASSERT_EQ(cats.value->items.size(), 4);
    const model::GifData &cat = cats.value->items[0];
    EXPECT_EQ(cat.id, QStringLiteral("lg01"));
    EXPECT_EQ(cat.width, 160);
    EXPECT_EQ(cat.height, 90);
    EXPECT_TRUE(await(gifs.search(QStringLiteral("nothing like this"), 1)).value->items.isEmpty());

    // The address is signed and serves a real GIF.
    const auto [status, body] = get(cat.url);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.startsWith("GIF89a"));
    // Rules out a stub that has the right signature and little else.
    EXPECT_GT(body.size(), 1000);

    // Without a token the proxy answers nothing.
    const services::KlipyService anonymous(endpoint({}));
    const auto refused = await(anonymous.trending(1));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.code, 401);
}

TEST_F(MediaChat, DownloadsTakeByteRangesAndUploadsKeepTheirLimits)
{
    const services::MediaHost host(endpoint(anna->token));
    QByteArray bytes(100000, '\0');
    // The pattern repeats every 251 bytes, a prime, so it does not line up with round offsets. A
    // slice cut at the wrong place therefore differs: offset 50000 starts with 51 and offset 99990
    // with 92.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    const auto path = await(host.uploadBytes(bytes, QStringLiteral("mp4")));
    ASSERT_TRUE(path.ok()) << path.message.toStdString();
    const QString url = await(host.playableMediaUrl(*path.value));

    // from and size give the slice of the uploaded bytes that must come back; a size of -1 skips
    // the body check.
    struct Case
    {
        QByteArray range;
        int status;
        qsizetype from, size;
        QByteArray contentRange;
    };
    // Range ends are inclusive, so 0-99 is 100 bytes. An open end runs to the last byte, -5 means
    // the last five, and an end past the file is cut to 99999. A start equal to the length has
    // nothing to return, hence 416 with only the total size. The first row sends no Range header
    // at all.
    const Case cases[] = {
        {{}, 200, 0, 100000, {}},
        {"bytes=0-99", 206, 0, 100, "bytes 0-99/100000"},
        {"bytes=99990-", 206, 99990, 10, "bytes 99990-99999/100000"},
        {"bytes=-5", 206, 99995, 5, "bytes 99995-99999/100000"},
        {"bytes=50000-999999", 206, 50000, 50000, "bytes 50000-99999/100000"},
        {"bytes=100000-", 416, 0, -1, "bytes */100000"},
    };
    for (const Case &c : cases) {
        QByteArray contentRange;
        const auto [status, body] = get(url, c.range, &contentRange);
        EXPECT_EQ(status, c.status) << c.range.toStdString();
        EXPECT_EQ(contentRange, c.contentRange) << c.range.toStdString();
        if (c.size >= 0) {
            EXPECT_EQ(body, bytes.mid(c.from, c.size)) << c.range.toStdString();
        }
    }

    // A program's extension is refused with 400 and the client falls back to "bin"; a slot over 128 MiB is 413.
    const auto exe = await(host.uploadBytesProgress(
        QByteArray("MZ stub"), std::make_shared<services::UploadCancel>(), QStringLiteral("exe"), [](double) {}));
    ASSERT_TRUE(exe.ok()) << exe.message.toStdString();
    EXPECT_TRUE(exe.value->endsWith(QLatin1String(".bin")));
    // Posted by hand instead of through MediaHost, so the test picks the declared size itself and
    // sees the raw status.
    QNetworkRequest slot{QUrl(service.httpsBase() + QStringLiteral("/upload-url"))};
    slot.setSslConfiguration(*endpoint({}).ssl);
    slot.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    slot.setRawHeader("Authorization", "Bearer " + anna->token.toUtf8());
    // Only the size is declared and no file is sent. The limit is inclusive: 134217728 bytes gets
    // a slot, one byte more does not.
    for (const auto &[size, status] :
        {std::pair{qint64(128) * 1024 * 1024, 200}, {qint64(128) * 1024 * 1024 + 1, 413}}) {
        QNetworkReply *reply = network.post(slot, QStringLiteral(R"({"ext":"mp4","size":%1})").arg(size).toUtf8());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status) << size;
        reply->deleteLater();
    }
}

} // namespace
