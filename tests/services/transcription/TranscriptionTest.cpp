/*
 * Checks how a voice note becomes text, from the parsing of the service's event stream up to the
 * choice between the local and the remote engine. Service calls go to a TLS server inside the
 * test, which supplies the answers and records the requests. The local engine runs against a
 * temporary folder where a shell script plays the recogniser and, in some tests, another plays the
 * converter. These scripts leave log files, and the tests use them to see what ran and with which
 * input. Two tests need a real ffmpeg and are skipped without it.
 */
#include "services/transcription/FallbackTranscriber.h"
#include "services/transcription/SseLineReader.h"

#include "support/TlsTestServer.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace services;

namespace {

// Feeds the body in pieces of the given size until the reader leaves Reading, then calls finish()
// in every case. finish() delivers a last line that has no line end, and its state is the one
// reported, so an earlier failure has to survive it.
QStringList readAll(const QByteArray &body, int chunk, SseLineReader::State *end = nullptr)
{
    QStringList pieces;
    SseLineReader reader([&](const QString &p) {
        pieces << p;
        return true;
    });
    SseLineReader::State state = SseLineReader::State::Reading;
    // The last piece may be shorter than chunk, and sliced() must not be asked for more than is
    // left.
    for (qsizetype i = 0; i < body.size() && state == SseLineReader::State::Reading; i += chunk)
        state = reader.feed(QByteArrayView(body).sliced(i, std::min<qsizetype>(chunk, body.size() - i)));
    state = reader.finish();
    if (end)
        *end = state;
    return pieces;
}

// Returns just the texts, so an engine that fails and one that hears nothing both give an empty
// list. The listener writes to a local list by reference, so the task must be over before this
// returns.
QStringList collect(VoiceTranscriber &engine, const model::VoiceData &voice)
{
    QStringList pieces;
    wait(engine.transcribe(voice, [&](const TranscriptDelta &d) {
        pieces << d.text;
        return true;
    }));
    return pieces;
}

// Either part may be missing: a path stands for a file on this computer, a URL for a clip held by
// the service.
model::VoiceData note(std::optional<QString> path, std::optional<QString> url = std::nullopt)
{
    model::VoiceData voice;
    voice.path = std::move(path);
    voice.url = std::move(url);
    return voice;
}

// Replaces an existing script. It returns void because ASSERT_TRUE needs that, and a failed
// assertion leaves only this helper, not the calling test.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closed before use, since Linux refuses to run a file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A stand-in converter's prelude: the file after "-i" (given as a "file:" address) in $in, the output in $last.
const QByteArray kStandInInput
    = "prev=; for a; do [ \"$prev\" = -i ] && in=\"${a#file:}\"; prev=\"$a\"; last=\"$a\"; done\n";

// Gives an empty array when the file can't be read.
QByteArray tinyWav()
{
    QFile f(QStringLiteral(TALVIK_TEST_DATA_DIR "/tone.wav"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets an environment variable for one test and puts the old state back.
struct EnvGuard
{
    // The old state is read in the initialisers, before the body overwrites it. The name is kept
    // as a bare pointer, so it must outlive the guard; the callers pass literals.
    EnvGuard(const char *name, const QByteArray &value)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    const char *name;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // decides whether to restore or to unset.
    bool had;
    QByteArray old;
};

// Replaces the list of authorities with the test server's own certificate, so no other issuer is
// accepted by the engines under test.
QSslConfiguration trusting(const TlsTestServer &server)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates({server.certificate()});
    return ssl;
}

} // namespace

TEST(Transcription, SseLines)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QStringList pieces;
        SseLineReader::State end;
    };
    // Texts are trimmed and empty ones give no piece. A line may end in LF, CRLF or a lone CR, and
    // the end of the stream counts as Done even without a done event. Malformed UTF-8 or a line
    // over kMaxLineBytes ends in Failed, but the pieces before it stay delivered.
    const Case cases[] = {
        {"the four lines", "data:   word  \ndata:\n: comment\nevent: done\ndata: after\n", {"word"},
            SseLineReader::State::Done},
        {"crlf and lone cr", "data: a\r\ndata: b\rdata: c", {"a", "b", "c"}, SseLineReader::State::Done},
        {"other lines ignored", "id: 1\nevent: piece\ndata: x\n\n", {"x"}, SseLineReader::State::Done},
        {"utf8", "data: привет\n", {QStringLiteral("привет")}, SseLineReader::State::Done},
        {"malformed utf8 ends it", "data: ok\ndata: \xC3\x28\ndata: late\n", {"ok"}, SseLineReader::State::Failed},
        {"done prefix", "event: done-ish\ndata: no\n", {}, SseLineReader::State::Done},
        {"a line past the cap ends it", "data: ok\ndata: " + QByteArray(SseLineReader::kMaxLineBytes, 'x') + "\n",
            {"ok"}, SseLineReader::State::Failed},
        {"an endless line ends it", "data: ok\n" + QByteArray(SseLineReader::kMaxLineBytes + 1, 'x'), {"ok"},
            SseLineReader::State::Failed},
    };
    for (const Case &c : cases) {
        // Small sizes split CRLF pairs and multi-byte characters between two feeds, and the result
        // must not depend on that.
        for (int chunk : {1, 2, 7, 1000}) {
            SseLineReader::State end;
            EXPECT_EQ(readAll(c.body, chunk, &end), c.pieces) << c.name << " chunk " << chunk;
            EXPECT_EQ(end, c.end) << c.name;
        }
    }
    // A listener that cancels gets no further piece.
    QStringList got;
    SseLineReader reader([&](const QString &p) {
        got << p;
        return false;
    });
    // Cancelling ends in Done, not Failed, even though both lines arrived in one feed.
    EXPECT_EQ(reader.feed("data: 1\ndata: 2\n"), SseLineReader::State::Done);
    EXPECT_EQ(got, QStringList{"1"});
}

TEST(Transcription, ClipUrlAndDownloadNames)
{
    // The host is dropped and the query kept. When the URL is no media address, the name is taken
    // from the path's /media/ part, and with neither there is no clip URL at all.
    EXPECT_EQ(transcribeClipUrl(note(std::nullopt, QStringLiteral("https://api.talvik.chat/media/a.ogg?sig=1&e=2"))),
        QStringLiteral("/media/a.ogg?sig=1&e=2"));
    EXPECT_EQ(transcribeClipUrl(note(QStringLiteral("/home/u/cache/media/b.ogg"), QStringLiteral("blob:x"))),
        QStringLiteral("/media/b.ogg"));
    EXPECT_EQ(transcribeClipUrl(note(QStringLiteral("/tmp/c.ogg"))), std::nullopt);

    // The query is cut off before the ending is looked for, and a dot in a folder name doesn't
    // count. Letters are lowered, and an ending that is empty, too long or holds other characters
    // becomes bin.
    const std::pair<const char *, const char *> exts[] = {
        {"/media/a.ogg?x=1.mp3", "ogg"},
        {"/media/noext", "bin"},
        {"/media.d/file", "bin"},
        {"/media/a.OGG", "ogg"},
        {"/media/a.ogg%2F..", "bin"},
        {"/media/a.verylongext", "bin"},
        {"/media/a.", "bin"},
        {"/media/a.sh;rm", "bin"},
    };
    for (const auto &[url, ext] : exts)
        EXPECT_EQ(LocalTranscriber::downloadExtension(QString::fromLatin1(url)), QString::fromLatin1(ext)) << url;
}

TEST(Transcription, ServiceStreamWithAndWithoutToken)
{
    TlsTestServer server;
    server.body = "data: Привет\n\ndata:   мир \nevent: done\ndata: lost\n";
    std::optional<QString> token = QStringLiteral("tok");
    // The lambda reads token by reference at each call, so the test can change it later. token is
    // declared before the engine and so outlives it.
    ServerTranscriber engine([&]() -> QCoro::Task<std::optional<QString>> { co_return token; }, server.baseUrl());
    // The server's certificate is its own authority, so the connection would fail without this.
    engine.setSslConfiguration(trusting(server));

    const model::VoiceData voice = note(std::nullopt, QStringLiteral("/media/v.ogg?sig=1"));
    // The text after the done event must not appear.
    EXPECT_EQ(collect(engine, voice), (QStringList{QStringLiteral("Привет"), QStringLiteral("мир")}));
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray head = server.requests[0];
    EXPECT_TRUE(head.startsWith("POST /transcribe HTTP/1.1"));
    EXPECT_TRUE(head.contains("Authorization: Bearer tok"));
    EXPECT_TRUE(head.contains("Accept: text/event-stream"));
    EXPECT_TRUE(head.contains("Content-Type: application/json"));

    // The optional now holds an empty string, which must be treated like no token: no
    // Authorization header is sent.
    token = QString();
    server.status = 500;
    // The body is still a valid stream, so it is the status 500 alone that keeps the pieces back.
    EXPECT_TRUE(collect(engine, voice).isEmpty());
    EXPECT_FALSE(server.requests[1].contains("Authorization"));

    EXPECT_TRUE(collect(engine, note(QStringLiteral("/tmp/local.ogg"))).isEmpty()); // no media path: no request
    EXPECT_EQ(server.requests.size(), 2);
}

// Gives each test a fresh folder with a recogniser script, a model and a short recording, laid out
// as they would lie beside the program. Tests change single files in it to move the engine from
// one outcome to another. The log exists only once the recogniser script has run.
class LocalEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(exeDir.path()).mkpath(QStringLiteral("whisper")));
        folder = exeDir.path() + QStringLiteral("/whisper");
        log = exeDir.path() + QStringLiteral("/cli.log");
        // Prints its arguments to the log and three lines, one of them blank.
        writeScript(folder + QStringLiteral("/whisper-cli"),
            "echo \"$@\" > '" + log.toUtf8() + "'\nprintf '  hello world \\n\\n  second\\n'\n");
        // The model stays empty: the script never reads it, so its presence is enough.
        QFile model(folder + QStringLiteral("/ggml-tiny.bin"));
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        wavPath = exeDir.path() + QStringLiteral("/note.wav");
        // The file is closed when SetUp returns, so the recording is on disk before the test body
        // starts.
        QFile wav(wavPath);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(tinyWav());
    }

    // Without a server the service address keeps its default, and a cap of 0 leaves the default
    // download limit in place.
    std::unique_ptr<LocalTranscriber> local(const TlsTestServer *server = nullptr, qint64 maxDownloadBytes = 0)
    {
        LocalTranscriber::Options options;
        if (maxDownloadBytes > 0)
            options.maxDownloadBytes = maxDownloadBytes;
        options.executableDir = exeDir.path();
        // Points to a folder that doesn't exist, so a recogniser installed for the user can't be
        // picked up instead of the script.
        options.appDataDir = exeDir.path() + QStringLiteral("/nothing");
        if (server) {
            options.serviceBase = server->baseUrl();
            options.ssl = trusting(*server);
        }
        return std::make_unique<LocalTranscriber>(options);
    }

    QTemporaryDir exeDir;
    QString folder;
    QString log;
    QString wavPath;
    // Set while the fixture is built, before an engine looks for its folder, and restored after
    // the test.
    EnvGuard missingDir{"TALVIK_WHISPER_DIR", "/nonexistent/whisper"};
};

TEST_F(LocalEngineTest, RecognisesWithFfmpegAndTheStandIn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    auto engine = local();
    EXPECT_TRUE(wait(engine->available())); // the missing folder of the variable is passed over
    // The script prints three lines; the blank one gives no piece and the others are trimmed.
    EXPECT_EQ(collect(*engine, note(wavPath)), (QStringList{"hello world", "second"}));

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at spaces works only while the temporary path has none.
    const QStringList args = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char(' '));
    // Four arguments name the model and the converted file, each after its option, and the six
    // fixed ones follow: 4 + 6 = 10.
    ASSERT_EQ(args.size(), 10);
    EXPECT_EQ(args[1], folder + QStringLiteral("/ggml-tiny.bin"));
    EXPECT_EQ(args.mid(4), (QStringList{"-l", "auto", "-nt", "-np", "-ng", "-sns"}));
    const QFileInfo wav(args[3]);
    EXPECT_TRUE(wav.fileName().startsWith(QStringLiteral("talvik_stt_")));
    EXPECT_FALSE(wav.dir().exists()); // the private folder went with the run
    EXPECT_TRUE(QFile::exists(wavPath)); // the caller's own file stays
}

// A playlist makes ffmpeg open the files it names, so a note that is one could bring in the text
// of another recording. Such notes must be dropped before the recogniser runs, whatever their
// names say.
TEST_F(LocalEngineTest, ANoteIsConvertedOnlyAsTheAudioItsBytesShow)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // A recording elsewhere on this computer, and notes that are playlists naming it (by its full path, and
    // beside the note).
    const QString other = exeDir.path() + QStringLiteral("/private.aac");
    // execute() waits for the program and returns its exit code, so the file is complete when the
    // test goes on.
    ASSERT_EQ(QProcess::execute(ffmpeg, {"-loglevel", "error", "-i", wavPath, "-c:a", "aac", other}), 0);
    const QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\n" + other.toUtf8() + "\n#EXT-X-ENDLIST\n";
    // The relative name would resolve, because the notes are written into the same folder as
    // private.aac.
    const QByteArray concat = "ffconcat version 1.0\nfile 'private.aac'\n";
    // A recorded voice note (AAC in MP4), made from the tone.
    const QString m4a = exeDir.path() + QStringLiteral("/recorded.m4a");
    ASSERT_EQ(QProcess::execute(ffmpeg, {"-loglevel", "error", "-i", wavPath, "-c:a", "aac", m4a}), 0);
    QFile recorded(m4a);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));

    const struct
    {
        const char *name;
        QByteArray bytes;
        bool heard;
    } cases[] = {
        {"note.m3u8", hls, false}, {"note.m4a", hls, false}, {"note.m4a", concat, false},
        {"note.m4a", recorded.readAll(), true}, {"note.ogg", tinyWav(), true}, // the bytes decide, not the name
    };
    auto engine = local();
    for (const auto &c : cases) {
        const QString path = exeDir.path() + QStringLiteral("/") + QString::fromLatin1(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing writes the buffered bytes out before the engine reads the file.
        file.close();
        // Removed for each case, or a log from an earlier one would look like a run of this one.
        QFile::remove(log);
        EXPECT_EQ(!collect(*engine, note(path)).isEmpty(), c.heard) << c.name;
        EXPECT_EQ(QFile::exists(log), c.heard) << c.name << ": the recogniser ran";
    }
}

// Follows a clip from its URL through download and conversion, and checks that nothing of it stays
// on disk.
TEST_F(LocalEngineTest, DownloadedNoteIsRemoved)
{
    // A stand-in converter beside the recogniser is preferred; it records its input and copies it.
    const QString convLog = exeDir.path() + QStringLiteral("/ffmpeg.log");
    writeScript(folder + QStringLiteral("/ffmpeg"),
        kStandInInput + "echo \"$in\" > '" + convLog.toUtf8() + "'\ncp \"$in\" \"$last\"\n");
    TlsTestServer server;
    server.body = tinyWav();
    auto engine = local(&server);
    // The two pieces come from the recogniser script, which shows that the whole chain ran.
    EXPECT_EQ(collect(*engine, note(std::nullopt, QStringLiteral("/media/voice?sig=abc"))).size(), 2);
    ASSERT_EQ(server.requests.size(), 1);
    // The space after the address shows that the query was sent whole with nothing added. The
    // local engine sends no token.
    EXPECT_TRUE(server.requests[0].startsWith("GET /media/voice?sig=abc "));
    EXPECT_FALSE(server.requests[0].contains("Authorization"));
    QFile f(convLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // echo ends the path with a newline, which has to go before the name is used.
    const QFileInfo input(QString::fromUtf8(f.readAll()).trimmed());
    EXPECT_TRUE(input.fileName().startsWith(QStringLiteral("talvik_stt_dl_")));
    // /media/voice has no ending, so the download is named .bin.
    EXPECT_TRUE(input.fileName().endsWith(QStringLiteral(".bin")));
    EXPECT_FALSE(input.exists());
    EXPECT_FALSE(input.dir().exists());

    // Another host is never asked.
    EXPECT_TRUE(collect(*engine, note(std::nullopt, QStringLiteral("https://elsewhere.test/media/v.ogg"))).isEmpty());
    EXPECT_EQ(server.requests.size(), 1);

    // A note longer than the download cap is dropped, not converted.
    QFile::remove(convLog);
    // One byte below the size of the body, the smallest overrun there is.
    auto capped = local(&server, server.body.size() - 1);
    EXPECT_TRUE(collect(*capped, note(std::nullopt, QStringLiteral("/media/voice?sig=abc"))).isEmpty());
    // The request is still made, so the limit acts on the answer; the missing converter log then
    // shows that the clip went no further.
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_FALSE(QFile::exists(convLog));
}

TEST_F(LocalEngineTest, FallbackOrder)
{
    TlsTestServer server;
    server.body = "data: from service\n";
    // Builds a new pair of engines for each block, after that block has changed the folder. The
    // null first argument means that there is no token source.
    auto makeFallback = [&] {
        auto remote = std::make_unique<ServerTranscriber>(nullptr, server.baseUrl());
        remote->setSslConfiguration(trusting(server));
        return FallbackTranscriber(local(), std::move(remote));
    };
    // Both a path and a URL are set, so either engine could take this note and the order alone
    // decides.
    const model::VoiceData voice = note(wavPath, QStringLiteral("/media/v.ogg"));
    // A stand-in converter keeps this test free of ffmpeg.
    writeScript(folder + QStringLiteral("/ffmpeg"), kStandInInput + "cp \"$in\" \"$last\"\n");

    {
        auto engine = makeFallback();
        EXPECT_EQ(collect(engine, voice), (QStringList{"hello world", "second"}));
        // Local text is enough, so the service isn't asked.
        EXPECT_TRUE(server.requests.isEmpty());
    }
    {
        // Exit code 0 without output is a clean run that heard nothing, and that too hands the
        // note to the service.
        writeScript(folder + QStringLiteral("/whisper-cli"), "exit 0\n"); // recognises nothing
        auto engine = makeFallback();
        EXPECT_EQ(collect(engine, voice), QStringList{"from service"});
        EXPECT_EQ(server.requests.size(), 1);
    }
    {
        QFile::remove(folder + QStringLiteral("/ggml-tiny.bin")); // programs but no model
        auto engine = makeFallback();
        // Unavailable here means that the service is asked at once; the request count goes from 1
        // to 2.
        EXPECT_FALSE(wait(engine.local().available()));
        EXPECT_EQ(collect(engine, voice), QStringList{"from service"});
        EXPECT_EQ(server.requests.size(), 2);
    }
    {
        // ggml-tiny.bin is gone by now, so only the file named by the variable can make the engine
        // available. The guard ends with the block.
        EnvGuard model("TALVIK_WHISPER_MODEL", "other.bin");
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(folder + QStringLiteral("/other.bin")).open(QIODevice::WriteOnly);
        EXPECT_TRUE(wait(local()->available()));
    }
}
