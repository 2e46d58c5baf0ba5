/*
 * Transcribes a voice note with a whisper-cli program installed on this machine. transcribe()
 * finds the engine folder, gets the note as a file (downloading it if needed), has ffmpeg turn it
 * into 16 kHz mono WAV, and passes the recogniser's output to the sink line by line. Most
 * obstacles end it quietly without a piece, which a caller can take as a sign to try elsewhere; a
 * missing temporary folder throws. The steps wait by co_await, so the calling thread's event loop
 * keeps running.
 */
#include "services/transcription/LocalTranscriber.h"

#include "models/MediaUrl.h"
#include "services/http/HttpsEndpoint.h"
#include "util/ServiceHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace services {

namespace {

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The address of a voice note, only on the service host over HTTPS (a "/media/" path is taken relative to it).
std::optional<QUrl> downloadAddress(const QString &url, const QString &base)
{
    if (url.startsWith(QLatin1String("/media/")))
        return QUrl(base + url);
    if (!model::isRemoteUrl(url))
        return std::nullopt;
    const QUrl address(url, QUrl::StrictMode);
    if (address.scheme() != QLatin1String("https") || !sameOrigin(address, QUrl(base)))
        return std::nullopt;
    return address;
}

// The first bytes of a file, or nothing when it cannot be read.
QByteArray headOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Enough for audioFormat, whose furthest test ends at byte 11.
    return file.read(16);
}

} // namespace

// Gives the name of the ffmpeg demuxer for the leading bytes, or an empty string, on which
// transcribe() gives up. Short input is allowed: the comparisons fail and at() yields 0 past the
// end.
QString LocalTranscriber::audioFormat(const QByteArray &head)
{
    const auto at = [&head](qsizetype i) { return i < head.size() ? quint8(head.at(i)) : 0; };
    if (head.mid(4, 4) == "ftyp")
        return QStringLiteral("mov"); // MP4 / M4A / 3GP: a recorded voice note
    if (head.startsWith("OggS"))
        return QStringLiteral("ogg");
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return QStringLiteral("wav");
    if (head.startsWith("fLaC"))
        return QStringLiteral("flac");
    if (head.startsWith("\x1a\x45\xdf\xa3"))
        return QStringLiteral("matroska"); // also WebM
    if (head.startsWith("#!AMR\n"))
        return QStringLiteral("amr");
    if (head.startsWith("ID3"))
        return QStringLiteral("mp3");
    // Must come before the looser MP3 test, which ADTS bytes would pass too. The mask also
    // requires the two layer bits to be 0: F1 & F6 is F0, so AAC, while FB & F6 is F2 and falls
    // through to MP3.
    if (at(0) == 0xff && (at(1) & 0xf6) == 0xf0)
        return QStringLiteral("aac"); // ADTS
    if (at(0) == 0xff && (at(1) & 0xe0) == 0xe0)
        return QStringLiteral("mp3");
    return {};
}

LocalTranscriber::LocalTranscriber()
    : LocalTranscriber(Options())
{ }

LocalTranscriber::LocalTranscriber(Options options)
    : m_options(std::move(options))
{ }

QString LocalTranscriber::exe(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QString LocalTranscriber::ffmpeg(const QString &folder)
{
    const QString beside = exe(folder, QStringLiteral("ffmpeg"));
    // A bare name leaves the lookup to the system's search path.
    return isFile(beside) ? beside : QStringLiteral("ffmpeg");
}

QString LocalTranscriber::modelName()
{
    // A variable set to nothing still counts: the model path then names the folder itself,
    // isFile() fails and the engine is treated as absent.
    if (qEnvironmentVariableIsSet("TALVIK_WHISPER_MODEL"))
        return qEnvironmentVariable("TALVIK_WHISPER_MODEL");
    return QStringLiteral("ggml-tiny.bin");
}

// The first existing folder wins, in the order environment, beside the program, application data.
// Whether it holds the engine and model is left to available() and transcribe().
std::optional<QString> LocalTranscriber::whisperDir() const
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("TALVIK_WHISPER_DIR");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    const QString exeDir
        = m_options.executableDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.executableDir;
    candidates << exeDir + QStringLiteral("/whisper");
    const QString appData = m_options.appDataDir.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : m_options.appDataDir;
    if (!appData.isEmpty())
        candidates << appData + QStringLiteral("/whisper");
    for (const QString &folder : std::as_const(candidates)) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return std::nullopt;
}

// Looks at the disk on each call, so an engine installed while the program runs is noticed. ffmpeg
// is not part of the test.
QCoro::Task<bool> LocalTranscriber::available()
{
    const std::optional<QString> folder = whisperDir();
    co_return folder &&isFile(exe(*folder, QStringLiteral("whisper-cli")))
        && isFile(*folder + QLatin1Char('/') + modelName());
}

QString LocalTranscriber::downloadExtension(const QString &url)
{
    // The query goes first so that its dots and slashes do not count: "/media/a.OGG?v=1.2" gives
    // "ogg".
    const QString path = url.section(QLatin1Char('?'), 0, 0);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("bin");
    const QString ext = segment.mid(dot + 1).toLower();
    // The extension becomes part of a file name, so anything but one to eight plain letters or
    // digits is replaced by "bin".
    static const QRegularExpression kSafe(QStringLiteral("^[a-z0-9]{1,8}$"));
    return kSafe.match(ext).hasMatch() ? ext : QStringLiteral("bin");
}

QCoro::Task<std::optional<LocalTranscriber::Input>> LocalTranscriber::resolveInput(
    model::VoiceData voice, QString folder, qint64 micros)
{
    // A readable local file is used in place, marked false; a download is marked true. The url is
    // only consulted when there is no such file.
    if (voice.path && !voice.path->isEmpty() && isFile(*voice.path))
        co_return Input{*voice.path, false};
    if (!voice.url || voice.url->isEmpty())
        co_return std::nullopt;
    const QString base = m_options.serviceBase.isEmpty() ? util::serverHttpBase() : m_options.serviceBase;
    const std::optional<QUrl> address = downloadAddress(*voice.url, base);
    if (!address)
        co_return std::nullopt;
    QNetworkRequest request(*address); // no credentials
    keepToOrigin(request);
    if (m_options.ssl)
        request.setSslConfiguration(*m_options.ssl);
    // Declared before the reply so that it is destroyed after it.
    QNetworkAccessManager network;
    ReplyPtr reply(network.get(request));
    capReplySize(reply.get(), m_options.maxDownloadBytes);
    co_await replyFinished(reply.get());
    const int status = httpStatus(reply.get());
    // Only a plain 200 counts; other success codes give no input.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    reply.reset();
    if (body.isEmpty())
        co_return std::nullopt;
    const QString target = folder + QStringLiteral("/talvik_stt_dl_") + QString::number(micros) + QLatin1Char('.')
        + downloadExtension(*voice.url);
    QFile file(target);
    // NewOnly refuses to reuse an existing file. `file` is closed when this coroutine finishes,
    // before the caller resumes and opens the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(body) != body.size())
        co_return std::nullopt;
    co_return Input{target, true};
}

QCoro::Task<> LocalTranscriber::transcribe(model::VoiceData voice, PieceSink sink)
{
    // Repeats the checks of available(), so it may be called without it and copes with files
    // removed in between.
    const std::optional<QString> folder = whisperDir();
    if (!folder)
        co_return;
    const QString cli = exe(*folder, QStringLiteral("whisper-cli"));
    const QString converter = ffmpeg(*folder);
    const QString model = *folder + QLatin1Char('/') + modelName();
    if (!isFile(cli) || !isFile(model))
        co_return;

    // A private folder (mode 0700, unique name) holds this run's files and goes with them at the end.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/talvik_stt_XXXXXX"));
    if (!temporary.isValid())
        throw std::runtime_error("no temporary folder");
    // Milliseconds scaled up, one stamp shared by the names of the download and the WAV.
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    const std::optional<Input> input = co_await resolveInput(voice, temporary.path(), micros);
    if (!input)
        co_return;
    const QString wav
        = temporary.path() + QStringLiteral("/talvik_stt_") + QString::number(micros) + QStringLiteral(".wav");
    // A note from someone else is any bytes: ffmpeg gets the format its content shows (never a playlist or
    // concat list that names other files or addresses) and may open no file but the input itself.
    const QString format = audioFormat(headOf(input->path));
    if (format.isEmpty())
        co_return;

    QProcess convert;
    convert.setStandardOutputFile(QProcess::nullDevice());
    convert.setStandardErrorFile(QProcess::nullDevice());
    // Order matters to ffmpeg: options before -i, including the first -f, describe the input,
    // those after it the output. The "file:" prefix keeps a colon in the path from being read as a
    // protocol name.
    const QStringList convertArgs = {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-f"), format,
        QStringLiteral("-i"), QStringLiteral("file:") + input->path, QStringLiteral("-ar"), QStringLiteral("16000"),
        QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("wav"), wav};
    const bool converting = co_await qCoro(convert).start(converter, convertArgs);
    if (!converting)
        co_return;
    // A short run may already be over when start() resumes; waiting for `finished` then would
    // never end.
    if (convert.state() != QProcess::NotRunning)
        co_await qCoro(&convert, &QProcess::finished);
    if (convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0 || !isFile(wav))
        co_return;

    QProcess recognise;
    recognise.setStandardErrorFile(QProcess::nullDevice());
    bool cancelled = false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // While the process runs only complete lines are taken; with `all` set, a last line without a
    // newline is taken too. The decoder is shared between calls, and once the sink has returned
    // false nothing more is delivered.
    auto takeLines = [&](bool all) {
        while (!cancelled && (recognise.canReadLine() || (all && recognise.bytesAvailable() > 0))) {
            const QString line = QString(decoder.decode(recognise.readLine())).trimmed();
            if (!line.isEmpty() && sink && !sink(TranscriptDelta{line})) {
                cancelled = true;
                recognise.kill(); // nobody reads the rest: the process is ended and reaped
            }
        }
    };
    // Connected before the start so that pieces arrive while recognition is still running.
    QObject::connect(&recognise, &QProcess::readyReadStandardOutput, &recognise, [&] { takeLines(false); });
    // -nt and -np keep timestamps and progress messages out of the output, so each line can be
    // passed on as text.
    const QStringList cliArgs
        = {QStringLiteral("-m"), model, QStringLiteral("-f"), wav, QStringLiteral("-l"), QStringLiteral("auto"),
            QStringLiteral("-nt"), QStringLiteral("-np"), QStringLiteral("-ng"), QStringLiteral("-sns")};
    const bool recognising = co_await qCoro(recognise).start(cli, cliArgs, QIODevice::ReadOnly);
    if (!recognising)
        co_return;
    if (recognise.state() != QProcess::NotRunning)
        co_await qCoro(&recognise, &QProcess::finished);
    // Collects what was still buffered when the process ended. The exit code is not consulted:
    // pieces already handed over stand.
    takeLines(true);
}

} // namespace services
