/*
 * Keeps a window's flags, counters and toast line, and reports changes through signals. Setters
 * and counters store the new value before they emit, so a directly connected slot already reads
 * the new state. Server writes come in as coroutine tasks: bg only logs a failure, while mutate
 * also raises a toast and hands back a bool. Toast expiry and the current time both go through the
 * clock port, which the constructor makes sure is set.
 */
#include "state/StateContext.h"

#include "l10n/L10n.h"
#include "models/LocalTime.h"
#include "state/Detach.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppState, "app.state")

namespace state {

namespace {

// Both parameters are taken by value so they live in the coroutine frame and stay valid after bg
// has returned. Line feeds in the message become spaces, which keeps a failure on one log line.
QCoro::Task<> logFailure(QString label, QCoro::Task<services::VoidResult> operation)
{
    const services::VoidResult result = co_await std::move(operation);
    if (!result.ok())
        qCWarning(lcAppState).noquote().nospace()
            << "[AppState] " << label
            << " failed: " << QString(result.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

StateContext::StateContext(Ports ports, QObject *parent)
    : QObject(parent)
    , m_ports(ports)
    , m_accountPrefs(ports.prefs)
{
    // clock() and nowMs() dereference this pointer unchecked, so it has to be filled before either
    // is called.
    if (!m_ports.clock)
        m_ports.clock = &util::Clock::system();
}

StateContext::~StateContext()
{
    m_disposed = true;
}

bool StateContext::signedIn() const
{
    return m_ports.account && m_ports.account->signedIn();
}
QString StateContext::myUserId() const
{
    return m_ports.account ? m_ports.account->userId() : QString();
}
QString StateContext::myName() const
{
    return m_ports.account ? m_ports.account->userName() : QString();
}
qint64 StateContext::writeUntilMs() const
{
    return m_ports.account ? m_ports.account->writeUntilMs() : 0;
}

// Returns the value from before the raise: a counter at 4 returns 4 and is left at 5.
quint64 StateContext::bumpChats()
{
    const quint64 old = m_chatsRev++;
    emit chatsRevChanged();
    return old;
}

void StateContext::bumpMsgs()
{
    ++m_msgsRev;
    emit msgsRevChanged();
}

void StateContext::bumpTags()
{
    ++m_tagsRev;
    emit tagsRevChanged();
}

void StateContext::bumpLocale()
{
    ++m_localeRev;
    emit localeRevChanged();
}

void StateContext::setAppForeground(bool on)
{
    if (m_appForeground == on)
        return;
    m_appForeground = on;
    emit appForegroundChanged();
}

void StateContext::setChatVisible(bool on)
{
    if (m_chatVisible == on)
        return;
    m_chatVisible = on;
    emit chatVisibleChanged();
}

void StateContext::setOnline(bool on)
{
    if (m_online == on)
        return;
    m_online = on;
    emit onlineChanged();
}

void StateContext::dispose()
{
    if (m_disposed)
        return;
    // Set before the signal, so a slot that calls dispose() again returns at once and disposing
    // goes out at most once. The destructor sets the same flag but emits nothing.
    m_disposed = true;
    m_toastTimer.cancel();
    emit disposing();
}

void StateContext::showToast(const QString &text)
{
    // The old timer must go first, or it would cut the new toast short: shown at 0 ms and again at
    // 1000 ms, the line clears at 3400 ms. Repeated text emits no change but still gets the full
    // time.
    m_toastTimer.cancel();
    if (m_toast != text) {
        m_toast = text;
        emit toastChanged();
    }
    m_toastTimer = clock().after(kToastMs, this, [this] {
        m_toast.clear();
        emit toastChanged();
    });
}

void StateContext::clearToast()
{
    m_toastTimer.cancel();
    if (!m_toast.isEmpty()) {
        m_toast.clear();
        emit toastChanged();
    }
}

void StateContext::bg(const QString &label, QCoro::Task<services::VoidResult> operation)
{
    detach(logFailure(label, std::move(operation)));
}

QCoro::Task<bool> StateContext::mutate(QString label, QCoro::Task<services::VoidResult> operation)
{
    // The context may be destroyed during the wait. The guard is then null and the toast is
    // skipped, while the log line and the false result need no member.
    QPointer self(this);
    const services::VoidResult result = co_await std::move(operation);
    if (result.ok())
        co_return true;
    qCWarning(lcAppState).noquote().nospace() << "[AppState] " << label << " failed: " << result.message;
    if (self)
        showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
    co_return false;
}

// Through the local-time helper, which looks the zone up once a day rather than on every message.
QString StateContext::nowDate() const
{
    // Read once, so the helper and the fallback describe the same moment. The helper takes
    // seconds, and an empty answer from it leads to Qt's own local conversion.
    const qint64 ms = nowMs();
    if (QString day = model::LocalTime::date(ms / 1000, {}); !day.isEmpty())
        return day;
    const QDate d = QDateTime::fromMSecsSinceEpoch(ms).date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString StateContext::nowTime() const
{
    const qint64 ms = nowMs();
    if (QString time = model::LocalTime::hourMinute(ms / 1000, {}); !time.isEmpty())
        return time;
    const QTime t = QDateTime::fromMSecsSinceEpoch(ms).time();
    // Both parts are padded to two digits, so 9 hours 5 minutes gives "09:05".
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace state
