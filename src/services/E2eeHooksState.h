#pragma once

// Private to the E2eeHooks part files: the helpers they share and the state behind the hooks.

#include "services/E2eeHooks.h"

#include "crypto/E2eeInner.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/KeyStore.h"
#include "crypto/PreKeyBundle.h"
#include "services/ServiceCore.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace services {

namespace e2ee_detail {

using Clock = std::chrono::steady_clock;

inline QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

inline QByteArray bytes(const std::string &raw)
{
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

inline QString placeholder()
{
    return QString::fromUtf8(E2eeHooks::kPlaceholder);
}

inline std::optional<QString> strictUtf8(const QByteArray &data)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Something that ends once. Waiters are resumed from the event loop, never from inside the code
// that ends it, so that code never runs a waiter's continuation on its own stack.
struct Gate
{
    bool finished = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiters;

    void finish(std::exception_ptr failure = nullptr)
    {
        if (finished)
            return;
        finished = true;
        error = std::move(failure);
        for (auto &resume : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(resume), Qt::QueuedConnection);
    }
};

struct GateAwaiter
{
    std::shared_ptr<Gate> gate;
    std::optional<std::chrono::milliseconds> timeout;

    bool await_ready() const noexcept { return gate->finished; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Whichever comes first, the end or the time-out, resumes; the other finds it done.
        auto resumed = std::make_shared<bool>(false);
        std::function<void()> resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        };
        gate->waiters.push_back(resume);
        if (timeout)
            QTimer::singleShot(*timeout, QCoreApplication::instance(), resume);
    }
    void await_resume() const noexcept { }
};

inline QCoro::Task<void> waitGate(
    std::shared_ptr<Gate> gate, std::optional<std::chrono::milliseconds> timeout = std::nullopt)
{
    GateAwaiter awaiter{std::move(gate), timeout};
    co_await awaiter;
}

inline QCoro::Task<void> runLogged(QCoro::Task<void> task, QString operation)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        ServiceCore::logFail(operation, QString::fromUtf8(error.what()));
    } catch (...) {
        ServiceCore::logFail(operation, QStringLiteral("unknown error"));
    }
}

// Starts a task nobody waits for; its failure becomes one log line.
inline void launch(QCoro::Task<void> task, const QString &operation)
{
    runLogged(std::move(task), operation);
}

inline QCoro::Task<QList<crypto::E2eeDeviceBundle>> noDevices(QString)
{
    co_return QList<crypto::E2eeDeviceBundle>{};
}

struct HistoryEntry
{
    QString id;
    QByteArray blob;
};

inline std::vector<HistoryEntry> entriesOf(const wire::E2eeBackupResponse &response)
{
    std::vector<HistoryEntry> entries;
    entries.reserve(std::size_t(response.history_size()));
    for (const auto &entry : response.history())
        entries.push_back({qs(entry.msg_id()), bytes(entry.blob())});
    return entries;
}

enum class OpenResult { Opened, Nothing, OpenFailure, OtherError };

struct OpenOutcome
{
    OpenResult result = OpenResult::Nothing;
    QString text;
};

inline void applyOpened(model::Message &message, const QString &opened)
{
    if (E2eeHooks::isOldCiphertext(opened))
        message.text = placeholder();
    else
        crypto::E2eeInner::decode(opened).applyTo(message);
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchBundleFor(std::weak_ptr<E2eeHooks::State> weak, QString userId);

} // namespace e2ee_detail

struct E2eeHooks::State : std::enable_shared_from_this<E2eeHooks::State>
{
    struct Job
    {
        std::function<QCoro::Task<void>()> run;
        std::shared_ptr<e2ee_detail::Gate> done;
    };
    struct Kek
    {
        std::shared_ptr<e2ee_detail::Gate> ready = std::make_shared<e2ee_detail::Gate>();
        std::optional<QByteArray> key;
    };

    State(ServiceCore &serviceCore, std::function<void(const wire::Envelope &)> dispatchFn, Options opts);

    ServiceCore *core; // null once the hooks are gone; work still running then stops quietly
    std::function<void(const wire::Envelope &)> dispatch;
    Options options;
    std::function<void(const QString &)> identityChanged;

    std::unique_ptr<crypto::KeyStore> keyStore; // the cache's key and the vault key record
    std::unique_ptr<crypto::E2eeMessageCache> cache;
    std::unique_ptr<crypto::E2eeService> service;

    std::deque<Job> queue;
    bool draining = false;

    // Texts known to be in the vault, by id, with a hash of the text, so an edited text goes up again.
    QHash<QString, size_t> pushed;
    QHash<QString, size_t> pushing;
    QSet<QString> undecryptable;
    QTimer pushTimer;
    QTimer refetchTimer;
    std::optional<e2ee_detail::Clock::time_point> lastRefetch;

    std::shared_ptr<Kek> kek;
    std::shared_ptr<e2ee_detail::Gate> restoreRun;
    std::shared_ptr<e2ee_detail::Gate> runningSetup;
    bool restored = false;
    bool repaintPending = false;

    void close();
    QString myUserId() const { return core ? core->myUserId : QString(); }
    crypto::E2eeService &e2ee();
    void fireReconnect();
    void needsRepaint();
    void rememberUndecryptable(const QString &messageId);
    void scheduleVaultPush();
    void scheduleVaultRefetch();

    QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> task);
    QCoro::Task<void> drain();
    QCoro::Task<void> openLive(wire::Envelope envelope);
    QCoro::Task<void> decryptEnvelope(wire::Envelope *envelope);
    QCoro::Task<QString> decryptText(QString messageId, QString peer, QString ciphertext, bool edit);
    QCoro::Task<e2ee_detail::OpenOutcome> tryOpen(QString peer, QString ciphertext, bool live);
    QCoro::Task<void> keepOpened(QString messageId, QString peer, QString text, bool established);
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);
    QCoro::Task<void> openPage(std::vector<model::Message *> pending);
    QCoro::Task<void> syncCacheAccount();
    QCoro::Task<bool> awaitRestore();

    QCoro::Task<void> publishKeys();
    QCoro::Task<void> setupRun();
    QCoro::Task<std::optional<QByteArray>> kekOrStored();
    QCoro::Task<void> deriveKek(std::shared_ptr<Kek> target, QString password, QString userId);
    QCoro::Task<void> restoreFromAccountBackup();
    QCoro::Task<int> importVaultHistory(QByteArray key, std::vector<e2ee_detail::HistoryEntry> entries);
    QCoro::Task<void> pushHistoryDelta();
    QCoro::Task<void> refetchVault();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
};

} // namespace services
