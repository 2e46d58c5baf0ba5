#include "services/offline/OfflineStore.h"

#include "services/storage/AtomicFile.h"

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

// Lives on the GUI thread; workers only get copies of what they need.
struct StoreState
{
    QString ns; // empty: no account selected
    std::optional<QString> directory; // found or created once per selected account
    QString baseOverride; // tests: stands in for the application-data folder
    QHash<QString, quint64> writesByPath; // bumped when a write of the file is queued
    quint64 workerDecodes = 0;
};

StoreState &state()
{
    static StoreState shared;
    return shared;
}

// One thread: file work runs in the order it was queued, so the last write asked for is the last one
// renamed into place and a clear is never undone by a write queued before it.
QThreadPool &fileQueue()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("offline-store-io"));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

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
        if (entry.fileName().startsWith(prefix))
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

void OfflineStore::use(const QString &userId)
{
    StoreState &s = state();
    s.ns = userId.isEmpty() ? QString() : hashId(userId);
    s.directory.reset();
}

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
    return digits.rightJustified(16, QLatin1Char('0'));
}

void OfflineStore::setBaseDirectory(const QString &path)
{
    StoreState &s = state();
    s.baseOverride = path;
    s.directory.reset();
}

QString OfflineStore::directory()
{
    StoreState &s = state();
    if (s.ns.isEmpty())
        return {};
    if (s.directory)
        return *s.directory;
    const QString base
        = s.baseOverride.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : s.baseOverride;
    if (base.isEmpty())
        return {};
    const QString path = QDir(base).filePath(kFolderName);
    // A failure is not remembered: the next operation tries again.
    if (!QDir().mkpath(path))
        return {};
    s.directory = path;
    return path;
}

quint64 OfflineStore::workerDecodes()
{
    return state().workerDecodes;
}

std::optional<QString> OfflineStore::file(const QString &name)
{
    const QString dir = directory();
    if (dir.isEmpty())
        return std::nullopt;
    return QDir(dir).filePath(state().ns + QLatin1Char('_') + name + QStringLiteral(".json"));
}

QCoro::Task<> OfflineStore::write(QString name, model::Json list)
{
    const auto path = file(name);
    if (!path)
        co_return;
    ++state().writesByPath[*path];
    QFuture<QString> work = QtConcurrent::run(&fileQueue(), [target = *path, list = std::move(list)] {
        const std::string text = model::dumpCompact(list);
        return AtomicFile::write(target, QByteArray(text.data(), qsizetype(text.size())));
    });
    const QString error = co_await work;
    if (!error.isEmpty())
        qCDebug(lcOfflineStore).noquote().nospace()
            << "[OfflineStore] snapshot write failed: " << QString(error).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QCoro::Task<std::optional<model::Json>> OfflineStore::read(QString name)
{
    const auto path = file(name);
    if (!path)
        co_return std::nullopt;
    const quint64 writesBefore = state().writesByPath.value(*path);

    QFuture<RawSnapshot> reading = QtConcurrent::run(&fileQueue(), [target = *path] { return readRaw(target); });
    const RawSnapshot raw = co_await reading;
    if (!raw.exists)
        co_return std::nullopt;

    std::shared_ptr<model::Json> value;
    if (raw.readable) {
        if (raw.utf16Units <= kInPlaceDecodeLimit) {
            value = decodeJson(raw.bytes);
        } else {
            ++state().workerDecodes;
            QFuture<std::shared_ptr<model::Json>> decoding
                = QtConcurrent::run([bytes = raw.bytes] { return decodeJson(bytes); });
            value = co_await decoding;
        }
    }
    if (value)
        co_return std::move(*value);

    // A broken snapshot costs one failed read. Leave it alone when a newer write of the file was
    // queued meanwhile: the file on disk is then that write's, not the one read here.
    if (state().writesByPath.value(*path) == writesBefore) {
        QFuture<bool> removing = QtConcurrent::run(&fileQueue(), [target = *path] { return QFile::remove(target); });
        co_await removing;
    }
    co_return std::nullopt;
}

std::optional<OfflineStore::JsonList> OfflineStore::objectsOf(std::optional<model::Json> value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    JsonList objects;
    objects.reserve(value->size());
    for (model::Json &element : *value) {
        if (element.is_object())
            objects.push_back(std::move(element));
    }
    return objects;
}

QCoro::Task<> OfflineStore::saveChats(JsonList chats)
{
    model::Json list = model::Json::array();
    const size_t count = std::min(chats.size(), size_t(kMaxChats));
    for (size_t i = 0; i < count; ++i)
        list.push_back(std::move(chats[i]));
    co_await write(kChatsName, std::move(list));
}

QCoro::Task<std::optional<OfflineStore::JsonList>> OfflineStore::loadChats()
{
    auto value = co_await read(kChatsName);
    co_return objectsOf(std::move(value));
}

QCoro::Task<> OfflineStore::saveHistory(QString chatId, JsonList messages)
{
    model::Json list = model::Json::array();
    const size_t first = messages.size() > size_t(kMaxMessages) ? messages.size() - size_t(kMaxMessages) : 0;
    for (size_t i = first; i < messages.size(); ++i)
        list.push_back(std::move(messages[i]));
    co_await write(kHistoryPrefix + hashId(chatId), std::move(list));
}

QCoro::Task<std::optional<OfflineStore::JsonList>> OfflineStore::loadHistory(QString chatId)
{
    auto value = co_await read(kHistoryPrefix + hashId(chatId));
    co_return objectsOf(std::move(value));
}

QCoro::Task<> OfflineStore::clear()
{
    const QString dir = directory();
    if (dir.isEmpty())
        co_return;
    QFuture<void> removing = QtConcurrent::run(
        &fileQueue(), [dir, prefix = state().ns + QLatin1Char('_')] { removeAccountFiles(dir, prefix); });
    co_await removing;
}

} // namespace services
