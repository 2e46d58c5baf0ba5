#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace storage {

// The key-value preference store of the process: typed values (text, bool, integer, real, list of
// texts) kept in one JSON file. Reads come from memory; changes are written in the background,
// coalesced, through an atomic replace, so a set never waits for the disk.
class PrefsStore : public QObject
{
    Q_OBJECT

public:
    // filePath is where the values live; tests point it into a temporary folder.
    explicit PrefsStore(QString filePath, QObject *parent = nullptr);
    ~PrefsStore() override;

    // The one store shared by every window of the process, under the application-data folder.
    static PrefsStore &instance();
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const; // integers read as reals too
    std::optional<QStringList> getStringList(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Writes pending changes now; true when the file holds every change made so far.
    QCoro::Task<bool> flush();

    // Quiet time after the last change before the write; each change starts it again, so a burst of
    // sets (a slider being dragged) becomes one write.
    static constexpr int kWriteDelayMs = 150;
    // Longest a change waits for its write while changes keep coming.
    static constexpr int kMaxWriteWaitMs = 1000;
    // How long the write still waits when the last change is quietForMs old and the oldest unwritten
    // one pendingForMs; 0 writes now.
    static int writeWaitLeft(qint64 quietForMs, qint64 pendingForMs);

signals:
    void writeFinished(bool ok);

private:
    void load();
    void changed();
    void onWriteTimer();
    void startWrite();
    void onWriteDone();
    void writeNowBlocking();
    const nlohmann::ordered_json *find(const QString &key) const;
    void put(const QString &key, nlohmann::ordered_json value);

    QString m_filePath;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    QTimer m_writeTimer;
    // A set only notes its time (restarting a timer per set would cost more than the set itself);
    // the timer checks the quiet time when it fires and waits on when needed.
    QElapsedTimer m_clock;
    qint64 m_lastChangeAt = 0;
    qint64 m_firstPendingAt = -1; // the oldest change not yet in a write; -1 when none
    QFutureWatcher<QString> m_watcher;
    quint64 m_revision = 0;
    quint64 m_writtenRevision = 0;
    quint64 m_inFlightRevision = 0;
    bool m_writing = false;
    bool m_lastWriteOk = true;
    bool m_readOnly = false; // the damaged file could not be moved aside: never overwrite it
};

} // namespace storage
