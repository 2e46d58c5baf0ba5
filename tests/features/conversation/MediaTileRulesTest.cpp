// The decisions of the media tiles: call rows, GIF sizes, the album's width, upload counters, file badges,
// opening a file and the inline video's start rules.
#include "features/conversation/MediaTileRules.h"
#include "features/conversation/FileOpen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A width and height of 0 stand for an unknown size, which the size rules below treat differently
// from a real one. The address ends in the file's name, so it carries the same extension.
model::MediaFile file(const QString &name, const QString &kind, qint64 w = 0, qint64 h = 0)
{
    model::MediaFile f;
    f.name = name;
    f.kind = kind;
    f.w = w;
    f.h = h;
    f.url = QStringLiteral("/media/") + name;
    return f;
}

TEST(MediaTileRules, SystemPillAndCallRows)
{
    model::SystemEvent e;
    e.kind = QStringLiteral("leave");
    // The actor is still empty here, so a general word for a person takes its place; for "leave"
    // the label holds nothing else.
    EXPECT_EQ(conversation::systemLabel(e), QStringLiteral("Кто-то"));
    e.actor = QStringLiteral("Вера");
    e.kind = QStringLiteral("name_change");
    e.detail = QStringLiteral("Клуб");
    EXPECT_EQ(conversation::systemLabel(e), QStringLiteral("Вера изменил название на «Клуб»"));

    struct Case
    {
        const char *result;
        bool outgoing;
        const char *title;
        bool red;
    };
    for (const Case &c :
        {Case{"missed", true, "Отменённый вызов", false}, Case{"missed", false, "Пропущенный звонок", true},
            Case{"busy", false, "Пропущенный звонок", true}, Case{"busy", true, "Занято", false},
            Case{"ended", true, "Исходящий звонок", false}, Case{"declined", false, "Отклонённый звонок", false}}) {
        EXPECT_EQ(conversation::callTitle(QString::fromLatin1(c.result), c.outgoing), QString::fromUtf8(c.title))
            << c.result;
        // callMissedLike sees only the result, so it also holds for an outgoing missed call. The
        // direction has to be added by whoever colours the row, as done here, or one's own
        // cancelled calls would turn red.
        EXPECT_EQ(conversation::callMissedLike(QString::fromLatin1(c.result)) && !c.outgoing, c.red) << c.result;
    }
    model::CallLog call;
    call.callerId = QStringLiteral("u1");
    // The caller's id outranks the message's own direction flag: u1 made the call, so it is
    // outgoing for u1 although the flag says false. Only when the id is empty, as checked further
    // down, does the flag decide.
    EXPECT_TRUE(conversation::callIsOutgoing(call, false, QStringLiteral("u1")));
    EXPECT_FALSE(conversation::callIsOutgoing(call, true, QString())); // signed out: incoming
    call.callerId.clear();
    EXPECT_TRUE(conversation::callIsOutgoing(call, true, QStringLiteral("u1")));

    EXPECT_EQ(conversation::fmtCallDur(75), QStringLiteral("1 мин 15 сек"));
    EXPECT_EQ(conversation::fmtCallDur(42), QStringLiteral("42 сек"));
    EXPECT_EQ(conversation::fmtCallDur(0), QStringLiteral("0 сек"));
    call.result = QStringLiteral("ended");
    call.mode = QStringLiteral("video");
    call.dur = 0;
    // A duration of zero is left out of the subtitle, although fmtCallDur itself would print "0
    // сек".
    EXPECT_EQ(conversation::callSubtitle(call, QStringLiteral("12:00")), QStringLiteral("Видео · 12:00"));
    call.dur = 75;
    EXPECT_EQ(
        conversation::callSubtitle(call, QStringLiteral("12:00")), QStringLiteral("Видео · 1 мин 15 сек · 12:00"));
}

TEST(MediaTileRules, GifTileSizes)
{
    model::GifData gif;
    gif.url = QStringLiteral("https://h/g.gif");
    struct Case
    {
        qint64 w, h;
        double height;
    };
    // The width is fixed at 220 and the height follows the ratio, held between 120 and 280: 220 ×
    // 270 / 480 = 123.75, while 880 is cut to 280 and 55 raised to 120. An unknown size gives 165,
    // which is 4:3.
    for (const Case &c : {Case{480, 270, 123.75}, Case{100, 400, 280}, Case{400, 100, 120}, Case{0, 0, 165}}) {
        gif.width = c.w;
        gif.height = c.h;
        EXPECT_EQ(conversation::gifTileSize(gif), QSizeF(220, c.height)) << c.w << "x" << c.h;
    }
    // Without an address there is no picture to fit, so the tile has a fixed height of its own,
    // whatever size the data still carries.
    gif.url.clear();
    EXPECT_EQ(conversation::gifTileSize(gif), QSizeF(220, 150));
}

TEST(MediaTileRules, AlbumWidthAndUploadCounters)
{
    // One 9:16 video at 260 is 462 high: narrowed to about 236 wide, which comes out 420 high.
    const QList<model::MediaFile> tall{file(QStringLiteral("v.mp4"), QStringLiteral("video"), 1080, 1920)};
    const double width = conversation::blockWidth(tall, 260);
    // This is 260 × 420 / 462, with the height already rounded to whole pixels. The unrounded
    // 462.2 would give 236.25 and miss the tolerance.
    EXPECT_NEAR(width, 236.36, 0.01);
    EXPECT_NEAR(conversation::albumHeight(conversation::layoutAlbum(conversation::albumSizes(tall), width)), 420, 1);
    // A video without a size counts as 16:9; a file row does not count.
    const QList<model::MediaFile> mixed{file(QStringLiteral("a.mp4"), QStringLiteral("video")),
        file(QStringLiteral("doc.pdf"), QStringLiteral("file"))};
    EXPECT_EQ(conversation::albumSizes({mixed[0]}).front().width, 16);
    // At 16:9 a width of 260 is only about 146 high, far below the limit of 420, so nothing is
    // narrowed.
    EXPECT_EQ(conversation::blockWidth(mixed, 260), 260);
    EXPECT_FALSE(conversation::albumTile(mixed[1]));

    // Progress outside 0 to 1 is clamped, so a counter can't show 170% or a negative number; 0.004
    // is 0.4% and shows as 0.
    for (const auto &[p, percent] : {std::pair{0.004, 0}, {0.5, 50}, {1.7, 100}, {-0.2, 0}})
        EXPECT_EQ(conversation::uploadPercent(p), percent) << p;
    QList<model::MediaFile> files{mixed[0], mixed[1]};
    files[0].size = 1000;
    files[1].size = 24;
    // Without a chosen file the sizes add up, 1000 + 24; with a pointer to one file only its size
    // counts.
    EXPECT_EQ(conversation::uploadTotal(files, nullptr), 1024);
    EXPECT_EQ(conversation::uploadTotal(files, &files[1]), 24);
    // The unit follows the byte count, not the rounded figure. 1,048,575 is one byte short of a
    // megabyte, so it stays in kilobytes and rounds up to 1024 there.
    for (const auto &[n, text] : {std::pair{qint64(512), "512 Б"}, {2048, "2 КБ"}, {3145728, "3.0 МБ"},
             {1048575, "1024 КБ"}, {1048576, "1.0 МБ"}, {1023, "1023 Б"}})
        EXPECT_EQ(conversation::fmtUpBytes(n), QString::fromUtf8(text)) << n;
}

TEST(MediaTileRules, FileBadgesAndLocalPhotoBoundary)
{
    model::MediaFile f;
    f.name = QStringLiteral("report");
    f.url = QStringLiteral("https://h/doc.pdf?e=1&s=x");
    // The name has no extension, so it comes from the address, with the query after "?" ignored.
    // Once the address is gone as well, the general word is shown.
    EXPECT_EQ(conversation::fileBadge(f), QStringLiteral("PDF"));
    f.url.reset();
    EXPECT_EQ(conversation::fileBadge(f), QStringLiteral("ФАЙЛ"));
    f.name = QStringLiteral("a.docx");
    EXPECT_EQ(conversation::fileBadge(f), QStringLiteral("DOCX"));
    // The limit is 16 × 1024 × 1024 bytes and includes that exact size. Zero is refused too, so an
    // empty photo isn't kept.
    EXPECT_TRUE(conversation::photoPreviewKeepsBytes(16777216));
    EXPECT_FALSE(conversation::photoPreviewKeepsBytes(16777217));
    EXPECT_FALSE(conversation::photoPreviewKeepsBytes(0));
}

TEST(MediaTileRules, OpeningAFileVetsEveryAddress)
{
    using Kind = conversation::OpenFileTarget::Kind;
    // Turns a server-relative path into a full address, as openFileTarget expects of its caller,
    // and leaves text that already begins with http alone.
    const auto absolute = [](const QString &p) {
        return p.startsWith(QLatin1String("http")) ? p : QStringLiteral("https://media.example") + p;
    };
    struct Case
    {
        const char *name;
        std::optional<QString> url;
        std::optional<QString> path;
        bool uploading;
        Kind kind;
        const char *address;
    };
    // An upload in progress wins even over a usable address. A path without a scheme becomes a
    // file address with its space kept as it is, while a path that names a scheme goes through the
    // same check as an address: https passes, smb doesn't.
    const Case cases[] = {
        {"uploading comes first", QStringLiteral("/media/a.pdf"), std::nullopt, true, Kind::Uploading, ""},
        {"server file made absolute", QStringLiteral("/media/a.pdf"), std::nullopt, false, Kind::Open,
            "https://media.example/media/a.pdf"},
        {"refused address", QStringLiteral("javascript:alert(1)"), std::nullopt, false, Kind::Unavailable, ""},
        {"plain local path", std::nullopt, QStringLiteral("/tmp/a b.pdf"), false, Kind::Open, "file:///tmp/a b.pdf"},
        {"path naming a scheme is vetted", std::nullopt, QStringLiteral("smb://host/share/x"), false, Kind::Unavailable,
            ""},
        {"path naming https is vetted and kept", std::nullopt, QStringLiteral("https://h/x.pdf"), false, Kind::Open,
            "https://h/x.pdf"},
        {"nothing to open", std::nullopt, std::nullopt, false, Kind::Unavailable, ""},
    };
    for (const Case &c : cases) {
        model::MediaFile f;
        f.name = QStringLiteral("a.pdf");
        f.url = c.url;
        f.path = c.path;
        const auto target = conversation::openFileTarget(f, c.uploading, absolute);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.address, QString::fromUtf8(c.address)) << c.name;
    }
    EXPECT_EQ(conversation::openFileToast(Kind::Unavailable), QStringLiteral("Файл недоступен"));
    EXPECT_EQ(conversation::openFileToast(Kind::Uploading), QStringLiteral("Файл ещё загружается"));
}

// A document downloaded to open keeps its name; another file of that name is never overwritten, while the
// same bytes opened again reuse their copy. Music plays only from a sent message's row.
TEST(MediaTileRules, DownloadNamesAndMusicRows)
{
    QTemporaryDir dir;
    // The file closes when the lambda ends, so its bytes are on disk before downloadPath compares
    // them. A failed assertion leaves only the lambda, not the test.
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QDir d(dir.path());
    EXPECT_EQ(conversation::downloadPath(dir.path(), QStringLiteral("a.pdf"), "one"), d.filePath("a.pdf"));
    put(QStringLiteral("a.pdf"), "one");
    EXPECT_EQ(conversation::downloadPath(dir.path(), QStringLiteral("a.pdf"), "one"), d.filePath("a.pdf"));
    // The name is taken by other bytes, so a number is added before the extension. With "a
    // (2).pdf" taken as well, a third content moves on to "a (3).pdf".
    EXPECT_EQ(conversation::downloadPath(dir.path(), QStringLiteral("a.pdf"), "two"), d.filePath("a (2).pdf"));
    put(QStringLiteral("a (2).pdf"), "two");
    EXPECT_EQ(conversation::downloadPath(dir.path(), QStringLiteral("a.pdf"), "three"), d.filePath("a (3).pdf"));
    // Slashes become underscores and leading dots are dropped, so "../../x" turns into "_.._x" and
    // stays inside the folder. An empty name becomes "file".
    EXPECT_EQ(conversation::downloadPath(dir.path(), QStringLiteral("../../x"), "x"), d.filePath("_.._x"));
    EXPECT_EQ(conversation::downloadPath(dir.path(), QString(), "x"), d.filePath("file"));

    model::MediaFile song;
    song.name = QStringLiteral("tune.mp3");
    EXPECT_TRUE(conversation::musicTile(song, true, false));
    EXPECT_FALSE(conversation::musicTile(song, false, false)) << "the preview before sending";
    EXPECT_FALSE(conversation::musicTile(song, true, true)) << "uploading or failed";
    model::MediaFile typed;
    typed.name = QStringLiteral("voice");
    typed.mime = QStringLiteral("audio/ogg");
    // The name has no extension, so the audio MIME type alone makes it music.
    EXPECT_TRUE(conversation::musicTile(typed, true, false));
    model::MediaFile doc;
    doc.name = QStringLiteral("a.pdf");
    EXPECT_FALSE(conversation::musicTile(doc, true, false));
}

TEST(MediaTileRules, MusicLinesComeFromTheTagsElseFromTheFile)
{
    model::MediaFile song;
    song.name = QStringLiteral("tune.mp3");
    song.size = 2 * 1024 * 1024;
    // Taken from the file itself, so the cases don't depend on how sizes are worded.
    const QString size = song.sizeLabel();
    const std::optional<QString> none;
    struct Case
    {
        std::optional<QString> title, artist;
        QString shownTitle;
        QStringList meta;
    };
    // The file name appears once, either as the title or, when a tag supplies the title, in the
    // line below. Size and extension are added only when the file name is the title; an artist, if
    // known, always comes first.
    const Case cases[] = {
        {QStringLiteral("Lakeside"), QStringLiteral("Zelmor Band"), QStringLiteral("Lakeside"),
            {QStringLiteral("Zelmor Band"), QStringLiteral("tune.mp3")}},
        {QStringLiteral("Lakeside"), none, QStringLiteral("Lakeside"), {QStringLiteral("tune.mp3")}},
        {none, QStringLiteral("Zelmor Band"), QStringLiteral("tune.mp3"),
            {QStringLiteral("Zelmor Band"), size, QStringLiteral("MP3")}},
        // Tags not read yet, or blank: the file's own name, size and extension.
        {none, none, QStringLiteral("tune.mp3"), {size, QStringLiteral("MP3")}},
        {QStringLiteral("  "), QString(), QStringLiteral("tune.mp3"), {size, QStringLiteral("MP3")}},
    };
    for (const Case &c : cases) {
        const auto lines = conversation::musicLines(song, c.title, c.artist);
        EXPECT_EQ(lines.title, c.shownTitle) << c.title.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(lines.meta, c.meta) << c.title.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(MediaTileRules, InlineVideoGates)
{
    EXPECT_TRUE(conversation::inlineVideoPlays(true, false));
    EXPECT_FALSE(conversation::inlineVideoPlays(false, false));
    EXPECT_FALSE(conversation::inlineVideoPlays(true, true));
    // A duration of 0 means it isn't known yet, so the stored text is shown. After that the label
    // counts down: 7000 − 2000 ms leaves 0:05.
    EXPECT_EQ(conversation::inlineVideoLabel(0, 0, QStringLiteral("0:07")), QStringLiteral("0:07"));
    EXPECT_EQ(conversation::inlineVideoLabel(7000, 2000, QStringLiteral("0:07")), QStringLiteral("0:05"));
    EXPECT_EQ(conversation::inlineVideoLabel(7000, 9000, QString()), QStringLiteral("0:00")); // never below zero
    const auto sized = file(QStringLiteral("v.mp4"), QStringLiteral("video"), 1920, 1080);
    const auto unsized = file(QStringLiteral("v.mp4"), QStringLiteral("video"));
    // A size is stamped only on a file that has none, and only if the player reports both sides. A
    // stored size is never replaced, and a width of 0 is ignored.
    EXPECT_FALSE(conversation::inlineVideoStampsSize(sized, 1920, 1080));
    EXPECT_TRUE(conversation::inlineVideoStampsSize(unsized, 1920, 1080));
    EXPECT_FALSE(conversation::inlineVideoStampsSize(unsized, 0, 1080));
}

TEST(MediaTileRules, PreviewKindsAndHeader)
{
    model::MediaFile picture;
    picture.name = QStringLiteral("a.jpg");
    picture.isImage = true;
    picture.bytes = QByteArray("x");
    model::MediaFile pdf;
    pdf.name = QStringLiteral("b.pdf");
    model::MediaFile clip;
    clip.name = QStringLiteral("clip.MP4");
    model::MediaFile dotted;
    dotted.name = QStringLiteral("odd.");
    EXPECT_TRUE(conversation::previewHasMedia({picture, pdf}));
    // The kinds come from the contents' description and the name: the extension is matched in any
    // case, so "clip.MP4" is a video, and a name ending in a dot has no extension and stays a
    // file.
    auto shown = conversation::previewDisplayFiles({picture, pdf, clip, dotted}, false);
    EXPECT_EQ(shown[0].kind, QStringLiteral("photo"));
    EXPECT_EQ(shown[1].kind, QStringLiteral("file"));
    EXPECT_EQ(shown[2].kind, QStringLiteral("video"));
    EXPECT_EQ(shown[3].kind, QStringLiteral("file"));
    // With the second argument true everything is sent as files, so even the picture loses its
    // photo kind.
    shown = conversation::previewDisplayFiles({picture, pdf}, true);
    EXPECT_EQ(shown[0].kind, QStringLiteral("file"));
    // Only a ZIP: no pill, a file row even with the pill on photos.
    model::MediaFile zip;
    zip.name = QStringLiteral("x.zip");
    zip.kind = QStringLiteral("photo");
    EXPECT_FALSE(conversation::previewHasMedia({zip}));
    EXPECT_EQ(conversation::previewDisplayFiles({zip}, false)[0].kind, QStringLiteral("file"));
    // The last digit picks the form, except that 11 and 112 take the general plural because their
    // last two digits fall in the teens. A rule using only the last digit would give "11 файл" and
    // "112 файла".
    for (const auto &[n, label] : {std::pair{1, "1 файл"}, {2, "2 файла"}, {5, "5 файлов"}, {11, "11 файлов"},
             {21, "21 файл"}, {22, "22 файла"}, {112, "112 файлов"}})
        EXPECT_EQ(conversation::previewCountLabel(n), QString::fromUtf8(label)) << n;
}

TEST(MediaTileRules, PollBubbleOrderPercentagesAndTexts)
{
    model::PollData poll;
    poll.question = QStringLiteral("Q");
    // Six options have 720 orders, so a shuffle is unlikely to leave them as stored. The ids stay
    // in single digits because the sort below compares text, where "o10" would come before "o2".
    for (int i = 1; i <= 6; ++i) {
        model::PollOption o;
        o.id = QStringLiteral("o%1").arg(i);
        poll.options.push_back(o);
    }
    const auto ids = [](const QList<model::PollOption> &options) {
        QStringList out;
        for (const auto &o : options)
            out << o.id;
        return out;
    };
    const QStringList stored = ids(poll.options);
    EXPECT_EQ(ids(conversation::pollDisplayOptions(poll, QStringLiteral("m1"), false)), stored); // not shuffled
    poll.shuffle = true;
    const QStringList first = ids(conversation::pollDisplayOptions(poll, QStringLiteral("m1"), false));
    // The order depends only on the seed text, so this can't fail by chance from run to run.
    EXPECT_NE(first, stored);
    EXPECT_EQ(
        ids(conversation::pollDisplayOptions(poll, QStringLiteral("m1"), false)), first); // the same on every build
    QStringList sorted = first;
    sorted.sort();
    EXPECT_EQ(sorted, stored); // a permutation
    EXPECT_EQ(ids(conversation::pollDisplayOptions(poll, QStringLiteral("m1"), true)), stored); // results: stored order
    EXPECT_EQ(ids(conversation::pollDisplayOptions(poll, QString(), false)),
        ids(conversation::pollDisplayOptions(poll, QStringLiteral("Q"), false))); // no id: seeded by the question
    // An empty text still gives a seed of 1 rather than 0, and seeds stay below 2 to the power of
    // 30.
    EXPECT_EQ(conversation::pollSeed(QString()), 1u);
    EXPECT_LT(conversation::pollSeed(QStringLiteral("m1")), 1u << 30);

    // Halves round up, so 1 of 8, which is 12.5, becomes 13. No votes gives 0 instead of a
    // division by zero, and more votes than the total aren't capped: 3 of 2 is 150.
    for (const auto &[votes, total, percent] : {std::tuple{0, 0, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {3, 2, 150}})
        EXPECT_EQ(conversation::pollPercent(votes, total), percent) << votes << "/" << total;
    EXPECT_EQ(conversation::pollVotersLine({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A, B"));
    // Three names are written out and the rest are counted: five voters leave 2.
    EXPECT_EQ(conversation::pollVotersLine({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                  QStringLiteral("D"), QStringLiteral("E")}),
        QStringLiteral("A, B, C +2"));
    poll.quiz = true;
    // The second argument adds the closed mark after the type.
    EXPECT_EQ(conversation::pollTypeLabel(poll, true), QStringLiteral("Викторина · Завершён"));
    poll.quiz = false;
    EXPECT_EQ(conversation::pollTypeLabel(poll, false), QStringLiteral("Анонимный опрос"));
    EXPECT_EQ(conversation::pollVotesLabel(0), QStringLiteral("Голосов нет"));
    EXPECT_EQ(conversation::pollVotesLabel(4), QStringLiteral("Проголосовало: 4"));
}

} // namespace
