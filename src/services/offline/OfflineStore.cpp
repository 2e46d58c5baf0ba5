/*
 * Keeps per-account JSON snapshots of chats, message histories and an outbox, in files whose names
 * start with a hash of the user id. An account must be selected with use first; until then there
 * is no path, saves do nothing and loads come back empty. Snapshot reads, writes and clears run on
 * a one-thread queue and are awaited, while the outbox is written and read on the calling thread
 * and only its sync is queued. Coroutines share State and resolve their path before they first
 * suspend, so a later use doesn't redirect them.
 */
#include "services/offline/OfflineStore.h"

#include "storage/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcOfflineStore, "app.services.offline")

namespace services {

namespace {

const QString kFolderName = QStringLiteral("talvik_offline");
const QString kChatsName = QStringLiteral("chats");
const QString kHistoryPrefix = QStringLiteral("h2_");
const QString kOutboxName = QStringLiteral("outbox");

// exists without readable means the file is there but couldn't be read in full; readList and
// readOutbox treat that as broken, not as missing.
struct RawSnapshot
{
    bool exists = false;
    bool readable = false;
    QByteArray bytes;
    qsizetype utf16Units = 0;
};

// Length of UTF-8 text in UTF-16 code units, without decoding it: every lead byte starts one unit and
// a four-byte sequence needs a surrogate pair. Malformed input gets some count; the JSON parser
// rejects it anyway.
qsizetype utf16Length(const QByteArray &utf8)
{
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of the form 10xxxxxx continue a character and add nothing. C3 A9 gives 1; F0 9F 98
        // 80 gives 1 here and 1 more below, so 2.
        if ((byte & 0xC0) != 0x80)
            ++units;
        if (byte >= 0xF0)
            ++units;
    }
    return units;
}

RawSnapshot readRaw(const QString &path)
{
    RawSnapshot raw;
    const QFileInfo info(path);
    if (!info.exists())
        return raw;
    raw.exists = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return raw;
    raw.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return raw;
    raw.readable = true;
    raw.utf16Units = utf16Length(raw.bytes);
    return raw;
}

// Null means the text didn't parse. The shared pointer lets a worker's result pass through QFuture
// without copying the JSON tree.
std::shared_ptr<model::Json> decodeJson(const QByteArray &bytes)
{
    auto parsed = model::parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed)
        return {};
    return std::make_shared<model::Json>(std::move(*parsed));
}

void removeAccountFiles(const QString &directory, const QString &prefix)
{
    const QDir dir(directory);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // The folder is shared by all accounts; the prefix alone keeps the others' files.
        if (entry.fileName().startsWith(prefix))
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

// Lives on the GUI thread; workers only get copies of what they need. Operations hold it, so one still
// running when the store goes finishes on it.
struct OfflineStore::State
{
    QString ns; // empty: no account selected
    std::optional<QString> directory; // found or created once per selected account
    QString baseOverride; // stands in for the application-data folder
    QHash<QString, quint64> writesByPath; // bumped when a write of the file is queued
    quint64 workerDecodes = 0;
    // One thread: file work runs in the order it was queued, so the last write asked for is the last one
    // renamed into place and a clear is never undone by a write queued before it.
    QThreadPool fileQueue;

    State()
    {
        fileQueue.setMaxThreadCount(1);
        fileQueue.setObjectName(QStringLiteral("offline-store-io"));
    }
    // Blocks until queued file work ends. The queued lambdas capture paths and data but not State:
    // if one held the last reference, this would run on the queue's own thread and wait for
    // itself.
    ~State() { fileQueue.waitForDone(); }

    QString folder();
    std::optional<QString> file(const QString &name);
};

namespace {

// Anything but an array counts as no data, while elements that aren't objects are skipped:
// [{"a":1}, 5, null] gives a list of one.
std::optional<OfflineStore::JsonList> objectsOf(std::optional<model::Json> value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    OfflineStore::JsonList objects;
    objects.reserve(value->size());
    for (model::Json &element : *value) {
        if (element.is_object())
            objects.push_back(std::move(element));
    }
    return objects;
}

QCoro::Task<> writeList(std::shared_ptr<OfflineStore::State> s, QString name, model::Json list)
{
    const auto path = s->file(name);
    if (!path)
        co_return;
    // Bumped before the job is queued, so a readList already waiting sees that the file is about
    // to change and won't delete it.
    ++s->writesByPath[*path];
    QFuture<QString> work = QtConcurrent::run(&s->fileQueue, [target = *path, list = std::move(list)] {
        const std::string text = model::dumpCompact(list);
        return storage::AtomicFile::write(target, QByteArray(text.data(), qsizetype(text.size())));
    });
    const QString error = co_await work;
    if (!error.isEmpty())
        qCDebug(lcOfflineStore).noquote().nospace()
            << "[OfflineStore] snapshot write failed: " << QString(error).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QCoro::Task<std::optional<model::Json>> readList(std::shared_ptr<OfflineStore::State> s, QString name)
{
    const auto path = s->file(name);
    if (!path)
        co_return std::nullopt;
    // Taken before the first suspension, to tell after the read whether a write came in between.
    const quint64 writesBefore = s->writesByPath.value(*path);

    QFuture<RawSnapshot> reading = QtConcurrent::run(&s->fileQueue, [target = *path] { return readRaw(target); });
    const RawSnapshot raw = co_await reading;
    if (!raw.exists)
        co_return std::nullopt;

    std::shared_ptr<model::Json> value;
    if (raw.readable) {
        // Small files are parsed in place; larger ones go to the global pool, not fileQueue, so a
        // long parse doesn't hold up file work.
        if (raw.utf16Units <= OfflineStore::kInPlaceDecodeLimit) {
            value = decodeJson(raw.bytes);
        } else {
            ++s->workerDecodes;
            QFuture<std::shared_ptr<model::Json>> decoding
                = QtConcurrent::run([bytes = raw.bytes] { return decodeJson(bytes); });
            value = co_await decoding;
        }
    }
    if (value)
        co_return std::move(*value);

    // A broken snapshot costs one failed read. Leave it alone when a newer write of the file was
    // queued meanwhile: the file on disk is then that write's, not the one read here.
    if (s->writesByPath.value(*path) == writesBefore) {
        // If the count was 3 at the start and a save made it 4, nothing is removed. If it is still
        // 3, the removal is queued now, and a snapshot write asked for later runs after it and
        // survives.
        QFuture<bool> removing = QtConcurrent::run(&s->fileQueue, [target = *path] { return QFile::remove(target); });
        co_await removing;
    }
    co_return std::nullopt;
}

} // namespace

QString OfflineStore::State::folder()
{
    if (ns.isEmpty())
        return {};
    if (directory)
        return *directory;
    const QString base
        = baseOverride.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : baseOverride;
    if (base.isEmpty())
        return {};
    const QString path = QDir(base).filePath(kFolderName);
    // A failure is not remembered: the next operation tries again.
    if (!QDir().mkpath(path))
        return {};
    directory = path;
    return path;
}

std::optional<QString> OfflineStore::State::file(const QString &name)
{
    const QString dir = folder();
    if (dir.isEmpty())
        return std::nullopt;
    return QDir(dir).filePath(ns + QLatin1Char('_') + name + QStringLiteral(".json"));
}

OfflineStore::OfflineStore(QString baseDirectory)
    : m_state(std::make_shared<State>())
{
    m_state->baseOverride = std::move(baseDirectory);
}

OfflineStore::~OfflineStore() = default;

void OfflineStore::use(const QString &userId)
{
    m_state->ns = userId.isEmpty() ? QString() : hashId(userId);
    m_state->directory.reset();
}

// 64-bit FNV-1a over the UTF-8 bytes: XOR first, then multiply, with overflow wrapping. The result
// is part of file names on disk, so a change here makes existing snapshots unreachable.
QString OfflineStore::hashId(const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char c : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // Signed reading: a set top bit is written as "-" and the magnitude.
    const bool negative = (hash >> 63) != 0;
    const quint64 magnitude = negative ? ~hash + 1 : hash;
    QString digits = QString::number(magnitude, 16);
    if (negative)
        digits.prepend(QLatin1Char('-'));
    // The zeros go in front of the sign: a hash with all bits set has magnitude 1 and gives
    // "00000000000000-1". A sign plus 16 digits stays 17 characters long, since longer text isn't
    // cut.
    return digits.rightJustified(16, QLatin1Char('0'));
}

void OfflineStore::setBaseDirectory(const QString &path)
{
    m_state->baseOverride = path;
    m_state->directory.reset();
}

// Creates the folder when needed; empty when no account is selected or the folder can't be made.
QString OfflineStore::directory()
{
    return m_state->folder();
}

quint64 OfflineStore::workerDecodes() const
{
    return m_state->workerDecodes;
}

QCoro::Task<> OfflineStore::saveChats(JsonList chats)
{
    model::Json list = model::Json::array();
    // Keeps the front of the list, where saveHistory keeps the back.
    const size_t count = std::min(chats.size(), size_t(kMaxChats));
    for (size_t i = 0; i < count; ++i)
        list.push_back(std::move(chats[i]));
    return writeList(m_state, kChatsName, std::move(list));
}

QCoro::Task<std::optional<OfflineStore::JsonList>> OfflineStore::loadChats()
{
    // Held locally so that State outlives the await even if the store is destroyed meanwhile.
    const auto state = m_state;
    auto value = co_await readList(state, kChatsName);
    co_return objectsOf(std::move(value));
}

QCoro::Task<> OfflineStore::saveHistory(QString chatId, JsonList messages)
{
    model::Json list = model::Json::array();
    // With a limit of 100, 130 messages would start at index 30. The comparison comes first
    // because the unsigned subtraction would wrap for a shorter list.
    const size_t first = messages.size() > size_t(kMaxMessages) ? messages.size() - size_t(kMaxMessages) : 0;
    for (size_t i = first; i < messages.size(); ++i)
        list.push_back(std::move(messages[i]));
    return writeList(m_state, kHistoryPrefix + hashId(chatId), std::move(list));
}

QCoro::Task<std::optional<OfflineStore::JsonList>> OfflineStore::loadHistory(QString chatId)
{
    const auto state = m_state;
    auto value = co_await readList(state, kHistoryPrefix + hashId(chatId));
    co_return objectsOf(std::move(value));
}

void OfflineStore::writeOutbox(const JsonList &entries)
{
    const auto path = m_state->file(kOutboxName);
    if (!path)
        return;
    ++m_state->writesByPath[*path];
    model::Json list = model::Json::array();
    for (const model::Json &entry : entries)
        list.push_back(entry);
    const std::string text = model::dumpCompact(list);
    // Runs on the calling thread, so the write has been tried by the time this returns. The sync
    // is a separate step, done by settleOutbox.
    const QString error = storage::AtomicFile::writeUnsynced(*path, QByteArray(text.data(), qsizetype(text.size())));
    if (!error.isEmpty())
        qCWarning(lcOfflineStore).noquote().nospace()
            << "[OfflineStore] outbox write failed: " << QString(error).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QCoro::Task<> OfflineStore::settleOutbox()
{
    const auto state = m_state;
    const auto path = state->file(kOutboxName);
    if (!path)
        co_return;
    QFuture<QString> syncing
        = QtConcurrent::run(&state->fileQueue, [target = *path] { return storage::AtomicFile::sync(target); });
    const QString error = co_await syncing;
    if (!error.isEmpty())
        qCWarning(lcOfflineStore).noquote().nospace()
            << "[OfflineStore] outbox sync failed: " << QString(error).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

OfflineStore::JsonList OfflineStore::readOutbox()
{
    const auto path = m_state->file(kOutboxName);
    if (!path)
        return {};
    const RawSnapshot raw = readRaw(*path);
    if (!raw.exists)
        return {};
    std::shared_ptr<model::Json> value = raw.readable ? decodeJson(raw.bytes) : nullptr;
    std::optional<JsonList> entries = value ? objectsOf(std::move(*value)) : std::nullopt;
    // Reached when the file can't be read, doesn't parse or isn't an array. The caller gets an
    // empty list, as for a missing file; only the log tells them apart.
    if (!entries) {
        // Left as it is: the next write replaces it.
        qCWarning(lcOfflineStore).noquote().nospace() << "[OfflineStore] outbox unreadable: " << *path;
        return {};
    }
    return std::move(*entries);
}

QCoro::Task<> OfflineStore::clear()
{
    const auto state = m_state;
    const QString dir = state->folder();
    if (dir.isEmpty())
        co_return;
    // The folder and prefix are captured by value, so a use during the wait doesn't change whose
    // files go. Queued behind earlier saves, it deletes what those wrote too.
    QFuture<void> removing = QtConcurrent::run(
        &state->fileQueue, [dir, prefix = state->ns + QLatin1Char('_')] { removeAccountFiles(dir, prefix); });
    co_await removing;
}

} // namespace services
