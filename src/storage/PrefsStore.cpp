/*
 * Keeps a JSON object in memory and mirrors it to a file. Setters and remove() end in changed(),
 * which raises m_revision and arms a timer; onWriteTimer() waits out the quiet time, startWrite()
 * hands a snapshot to a worker thread, and onWriteDone() records which revision reached the file.
 * Comparing m_revision with m_writtenRevision tells whether anything is unsaved, and m_writing
 * keeps background writes from overlapping. flush() and the destructor go past the timer. Only the
 * file write runs on the worker, so m_values needs no lock.
 */
#include "storage/PrefsStore.h"

#include "storage/AtomicFile.h"

#include "util/JsonText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace storage {

Q_LOGGING_CATEGORY(lcPrefsStore, "app.services.prefs")

namespace {

std::string key8(const QString &key)
{
    return key.toStdString();
}

QString flat(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

PrefsStore::PrefsStore(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &PrefsStore::onWriteTimer);
    m_clock.start();
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, &PrefsStore::onWriteDone);
    load();
}

PrefsStore::~PrefsStore()
{
    m_writeTimer.stop();
    // A write in flight targets the same path, so it must end before the blocking one starts.
    // onWriteDone() does not run here and m_writtenRevision stays behind, so the current values
    // are written once more even if that write succeeded.
    if (m_writing)
        m_watcher.waitForFinished();
    if (!m_readOnly && m_revision != m_writtenRevision)
        writeNowBlocking();
}

PrefsStore &PrefsStore::instance()
{
    static QPointer<PrefsStore> shared;
    // As a child of the application object the store is deleted with it, which runs the last write
    // in the destructor. The QPointer then reads null, and a later call makes a new store instead
    // of returning a dangling one.
    if (!shared)
        shared = new PrefsStore(defaultFilePath(), QCoreApplication::instance());
    return *shared;
}

QString PrefsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

void PrefsStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable)
        bytes = file.readAll();
    // A read that breaks off leaves partial bytes and an error, so the file counts as damaged
    // before any parsing.
    readable = readable && file.error() == QFileDevice::NoError;
    file.close();

    if (readable) {
        std::optional<nlohmann::ordered_json> parsed = util::parseJsonText<nlohmann::ordered_json>(bytes);
        // Valid JSON of another kind, such as a bare array, is refused too, because the lookups
        // need an object at the top. Loading leaves m_revision alone, so a store that is only read
        // does not write its file.
        if (parsed && parsed->is_object()) {
            m_values = std::move(*parsed);
            return;
        }
    }

    // Keep the damaged data for inspection and start empty; never write over it.
    const QString aside = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::rename(m_filePath, aside)) {
        qCWarning(lcPrefsStore).noquote().nospace()
            << "[PrefsStore] damaged preferences moved aside to " << aside << ", starting empty";
    } else {
        m_readOnly = true;
        qCWarning(lcPrefsStore).noquote().nospace() << "[PrefsStore] damaged preferences at " << m_filePath
                                                    << " could not be moved aside; changes stay in memory";
    }
}

// The pointer leads into m_values and holds only until the next set or remove, so the getters copy
// out of it at once.
const nlohmann::ordered_json *PrefsStore::find(const QString &key) const
{
    const auto it = m_values.find(key8(key));
    return it == m_values.end() ? nullptr : &*it;
}

std::optional<QString> PrefsStore::getString(const QString &key) const
{
    const auto *v = find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return util::textFromUtf8(v->get_ref<const std::string &>());
}

std::optional<bool> PrefsStore::getBool(const QString &key) const
{
    const auto *v = find(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<qint64> PrefsStore::getInt(const QString &key) const
{
    const auto *v = find(key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    // The parser keeps non-negative numbers as unsigned, so 5 passes, while 9223372036854775808 is
    // one too large for qint64 and reads as absent instead of wrapping to a negative number.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return v->get<qint64>();
}

std::optional<double> PrefsStore::getDouble(const QString &key) const
{
    const auto *v = find(key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<QStringList> PrefsStore::getStringList(const QString &key) const
{
    const auto *v = find(key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList out;
    out.reserve(qsizetype(v->size()));
    for (const auto &item : *v) {
        // One item of another type makes the whole list absent, so callers do not get a shortened
        // list; an empty array still reads as an empty list.
        if (!item.is_string())
            return std::nullopt;
        out.push_back(util::textFromUtf8(item.get_ref<const std::string &>()));
    }
    return out;
}

bool PrefsStore::contains(const QString &key) const
{
    return find(key) != nullptr;
}

QStringList PrefsStore::keys() const
{
    QStringList out;
    out.reserve(qsizetype(m_values.size()));
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        out.push_back(QString::fromStdString(it.key()));
    return out;
}

void PrefsStore::put(const QString &key, nlohmann::ordered_json value)
{
    // A new key starts as null here, which differs from what the setters pass, so it counts as a
    // change. Setting an equal value again leaves the revision alone and causes no write.
    auto &slot = m_values[key8(key)];
    if (slot == value)
        return;
    slot = std::move(value);
    changed();
}

void PrefsStore::setString(const QString &key, const QString &value)
{
    put(key, value.toStdString());
}

void PrefsStore::setBool(const QString &key, bool value)
{
    put(key, value);
}

void PrefsStore::setInt(const QString &key, qint64 value)
{
    put(key, std::int64_t(value));
}

void PrefsStore::setDouble(const QString &key, double value)
{
    put(key, value);
}

void PrefsStore::setStringList(const QString &key, const QStringList &value)
{
    auto list = nlohmann::ordered_json::array();
    for (const auto &item : value)
        list.push_back(item.toStdString());
    put(key, std::move(list));
}

void PrefsStore::remove(const QString &key)
{
    if (m_values.erase(key8(key)) > 0)
        changed();
}

int PrefsStore::writeWaitLeft(qint64 quietForMs, qint64 pendingForMs)
{
    // With the last change 40 ms old and the oldest 900 ms old, 110 ms of quiet time and 100 ms of
    // total wait remain, so the result is 100. A last change 200 ms old gives -50, clamped to 0.
    return int(
        std::clamp<qint64>(std::min(kWriteDelayMs - quietForMs, kMaxWriteWaitMs - pendingForMs), 0, kWriteDelayMs));
}

void PrefsStore::changed()
{
    ++m_revision;
    m_lastChangeAt = m_clock.elapsed();
    if (m_firstPendingAt < 0)
        m_firstPendingAt = m_lastChangeAt;
    // During a write the timer stays off; onWriteDone() starts it when newer changes are left
    // over.
    if (!m_writeTimer.isActive() && !m_writing)
        m_writeTimer.start(kWriteDelayMs);
}

void PrefsStore::onWriteTimer()
{
    const qint64 now = m_clock.elapsed();
    // For changes at 0 and 140 ms the timer fires at 150: the quiet time is 10 ms, so it waits
    // another 140.
    const int left = m_firstPendingAt < 0 ? 0 : writeWaitLeft(now - m_lastChangeAt, now - m_firstPendingAt);
    if (left > 0)
        m_writeTimer.start(left); // changed meanwhile: wait for the quiet time after the last change
    else
        startWrite();
}

void PrefsStore::startWrite()
{
    if (m_writing || m_revision == m_writtenRevision)
        return;
    m_firstPendingAt = -1; // every change so far goes into this write
    if (m_readOnly) {
        m_lastWriteOk = false;
        emit writeFinished(false);
        return;
    }
    m_writing = true;
    // Changes may go on during the write. If revision 7 is in flight and 8 follows, onWriteDone()
    // marks only 7 as written, and the difference starts the timer again.
    m_inFlightRevision = m_revision;
    const QByteArray bytes = QByteArray::fromStdString(m_values.dump(1, '\t'));
    // The worker gets its own copies of path and bytes and does not touch the store.
    m_watcher.setFuture(QtConcurrent::run(&AtomicFile::write, m_filePath, bytes));
}

void PrefsStore::onWriteDone()
{
    m_writing = false;
    const QString error = m_watcher.result();
    // An empty text means success. After a failure m_writtenRevision stays as it was, so flush()
    // and the destructor still see unsaved changes.
    m_lastWriteOk = error.isEmpty();
    if (m_lastWriteOk) {
        m_writtenRevision = m_inFlightRevision;
        if (m_revision != m_writtenRevision && !m_writeTimer.isActive())
            m_writeTimer.start(kWriteDelayMs);
    } else {
        qCWarning(lcPrefsStore).noquote().nospace()
            << "[PrefsStore] write of " << m_filePath << " failed: " << flat(error);
    }
    emit writeFinished(m_lastWriteOk);
}

void PrefsStore::writeNowBlocking()
{
    const QString error = AtomicFile::write(m_filePath, QByteArray::fromStdString(m_values.dump(1, '\t')));
    if (error.isEmpty())
        m_writtenRevision = m_revision;
    else
        qCWarning(lcPrefsStore).noquote().nospace()
            << "[PrefsStore] write of " << m_filePath << " failed: " << flat(error);
}

QCoro::Task<bool> PrefsStore::flush()
{
    QPointer self(this);
    // The second round picks up changes made while the first write ran. After that the answer is
    // just whether the revisions match, so steady changes cannot hold the caller forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_writing)
            co_await qCoro(this, &PrefsStore::writeFinished);
        if (!self)
            co_return false;
        if (m_revision == m_writtenRevision)
            co_return true;
        if (m_readOnly)
            co_return false;
        m_writeTimer.stop();
        startWrite();
        // The worker's result arrives through the event loop, so writeFinished cannot fire between
        // startWrite() and this wait.
        const bool ok = co_await qCoro(this, &PrefsStore::writeFinished);
        if (!self || !ok)
            co_return false;
        if (m_revision == m_writtenRevision)
            co_return true;
    }
    co_return m_revision == m_writtenRevision;
}

} // namespace storage
