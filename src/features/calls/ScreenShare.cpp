/*
 * Finds the screens or windows that can be shared and publishes a chosen one into the current
 * call. A listing goes from the capturer through displayName, so callers receive sources that
 * already have a name to show. A share goes from the session's current call to its local
 * participant, with the same captureOptions for each source. When it fails, the reason is kept in
 * m_failure as text for the user, so a caller reads failure() after shareSource has returned
 * false.
 */
#include "features/calls/ScreenShare.h"

#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"

#include <QDebug>

namespace calls {

ScreenShare::ScreenShare(CallSession &session, rtc::DesktopCapturer &capturer, QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_capturer(capturer)
{ }

rtc::ScreenCaptureOptions ScreenShare::captureOptions()
{
    rtc::ScreenCaptureOptions o;
    o.width = 1920;
    o.height = 1080;
    o.fps = 15;
    o.maxBitrate = 2'500'000;
    o.captureFps = 30;
    o.audio = false;
    return o;
}

// A name from the capturer wins. Unnamed windows all get the same word, while screens are numbered
// from one: index 0 becomes "Экран 1".
QString ScreenShare::displayName(const rtc::CaptureSource &source)
{
    if (!source.name.isEmpty())
        return source.name;
    if (source.kind == rtc::CaptureKind::Window)
        return l10n::L10n::I().tr(QStringLiteral("Окно"));
    return l10n::L10n::I().tr(QStringLiteral("Экран")) + QLatin1Char(' ') + QString::number(source.index + 1);
}

// A failed listing and a desktop without sources both give an empty list, so the caller cannot
// tell them apart; only the log can.
QCoro::Task<QList<rtc::CaptureSource>> ScreenShare::sources(rtc::CaptureKind kind)
{
    const char *kindName = kind == rtc::CaptureKind::Screen ? "screen" : "window";
    const auto listed = co_await m_capturer.listSources(kind, kThumb);
    if (!listed) {
        qDebug().noquote()
            << QStringLiteral("[screen_share] getSources(%1) FAILED: %2").arg(QLatin1String(kindName), listed.message);
        co_return {};
    }
    QList<rtc::CaptureSource> found = *listed.value;
    for (rtc::CaptureSource &source : found)
        source.name = displayName(source);
    qDebug().noquote()
        << QStringLiteral("[screen_share] getSources(%1) -> %2 sources").arg(QLatin1String(kindName)).arg(found.size());
    co_return found;
}

QCoro::Task<bool> ScreenShare::shareSource(rtc::CaptureSource source)
{
    // The running call is read once: a call that starts meanwhile does not receive this share.
    LiveKitRoom *call = m_session ? m_session->current() : nullptr;
    if (!call || call->phase() != LkPhase::Connected || !call->room() || !call->room()->localParticipant()) {
        m_failure = l10n::tr(QStringLiteral("Дождитесь соединения"));
        co_return false;
    }
    m_failure.clear();
    // The share object may be destroyed while the publish is awaited, so m_failure is written
    // afterwards only if this pointer still holds.
    QPointer<ScreenShare> self(this);
    QPointer<rtc::LocalParticipant> local = call->room()->localParticipant();
    const rtc::Outcome outcome = co_await local->publishScreen(source.id, captureOptions());
    if (!outcome.ok()) {
        qDebug().noquote() << QStringLiteral("[screen_share] publish FAILED: %1").arg(outcome.message);
        if (self)
            m_failure = failureText(outcome);
    }
    co_return outcome.ok();
}

// Matches error words anywhere in the message, ignoring case, and the first match decides. An
// Offline status whose message contains "permission" therefore gives the screen access text, not
// the call server one.
QString ScreenShare::failureText(const rtc::Outcome &outcome)
{
    const QString &words = outcome.message;
    const auto has = [&](const char *word) { return words.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (has("NotFoundError"))
        return l10n::tr(QStringLiteral("Не удалось начать демонстрацию: источник больше недоступен"));
    if (has("NotAllowedError") || has("Permission"))
        return l10n::tr(QStringLiteral("Не удалось начать демонстрацию: нет доступа к экрану"));
    if (has("did not accept") || has("not connected") || outcome.status == services::Status::Offline)
        return l10n::tr(QStringLiteral("Не удалось начать демонстрацию: сервер звонков не принял трансляцию"));
    return l10n::tr(QStringLiteral("Не удалось начать демонстрацию экрана"));
}

} // namespace calls
