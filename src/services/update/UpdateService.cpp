/*
 * Runs the update checks and holds the current offer. checkOnce sets the repeating timer, connects
 * the foreground signal and makes the first check; timer, signal and manual request all end in
 * check, which lets one run at a time. A manifest that passes verifiedUpdate and isNewer becomes
 * the offer through setAvailable, which announces changes. A dismissal holds off polls until a
 * manual check finds a newer release.
 */
#include "services/update/UpdateService.h"

#include "util/ServiceHost.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace services {

Q_LOGGING_CATEGORY(lcUpdate, "app.services.update")

using Json = nlohmann::ordered_json;

UpdateService::Options UpdateService::Options::defaults(QNetworkAccessManager &network)
{
    Options options;
    options.endpoint = HttpsEndpoint::service(network, {});
    options.serviceHost = util::talvikGrpcHost();
    // A key that is not valid base64 becomes an empty one, with which no signature verifies.
    const auto key
        = QByteArray::fromBase64Encoding(QByteArray(TALVIK_UPDATE_PUBLIC_KEY), QByteArray::AbortOnBase64DecodingErrors);
    options.publicKey = key ? *key : QByteArray();
    options.runningVersion = QStringLiteral(TALVIK_APP_VERSION);
    options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return options;
}

UpdateService::UpdateService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

UpdateService::~UpdateService()
{
    if (m_inFlight)
        m_inFlight->abort();
}

QString UpdateService::updateManifestPayload(const Json &manifest)
{
    return services::updateManifestPayload(manifest);
}

bool UpdateService::trustedUpdateUrl(const QString &address) const
{
    return trustedReleaseUrl(address, m_options.serviceHost);
}

std::optional<UpdateInfo> UpdateService::verifiedUpdate(const Json &manifest) const
{
    return verifiedManifest(manifest, m_options.publicKey, m_options.serviceHost);
}

bool UpdateService::isNewer(const QString &version) const
{
    return isNewerVersion(version, m_options.runningVersion);
}

QCoro::Task<> UpdateService::checkOnce()
{
    if (m_started)
        co_return;
    // Set before the first wait, so a second call made during the first check returns at once.
    m_started = true;
    armPoll();
    // The cast gives null when the application object has no GUI; then only the timer brings
    // further checks.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                onResumed();
        });
    }
    co_await poll();
}

void UpdateService::armPoll()
{
    // Each firing starts a check without waiting for it and sets the next timer, so the interval
    // runs from firing to firing, not from the end of a check.
    m_pollTimer = m_options.endpoint.clock->after(kPollMs, this, [this] {
        poll();
        armPoll();
    });
}

void UpdateService::onResumed()
{
    poll();
}

QCoro::Task<> UpdateService::poll()
{
    return check(true);
}

QCoro::Task<> UpdateService::recheck()
{
    return check(false);
}

QCoro::Task<> UpdateService::check(bool isPoll)
{
    // A call that comes during a running check is dropped, not queued, and that includes a manual
    // one.
    if (m_checking || (isPoll && m_dismissed))
        co_return;
    m_checking = true;
    m_answered = false;
    // The service may be destroyed during the wait. Members are touched after it only once self is
    // known to be alive, and the endpoint is copied for the same reason.
    QPointer<UpdateService> self(this);
    const HttpsEndpoint ep = m_options.endpoint;
    QNetworkRequest request = ep.request(QUrl(ep.baseUrl + QStringLiteral("/releases/latest.json")));
    ReplyPtr reply(ep.network->get(request));
    QPointer<QNetworkReply> guard(reply.get());
    m_inFlight = reply.get();
    // Aborting makes the reply finish, so the wait below ends after 10 s at the latest and the
    // check goes on as a failed one.
    util::TimerHandle timeout = ep.clock->after(kCheckTimeoutMs, reply.get(), [guard] {
        if (guard)
            guard->abort();
    });
    co_await replyFinished(reply.get());
    timeout.cancel();
    if (!self)
        co_return;
    // Cleared before the returns below, so a failed check does not block the next one.
    m_checking = false;
    const int status = httpStatus(reply.get());
    if (status != 200) {
        if (status == 0)
            qCInfo(lcUpdate).noquote().nospace() << "update check: " << networkErrorText(reply.get());
        co_return; // the offer stays as it was
    }
    const auto manifest = parseJsonLimited(reply->readAll());
    if (!manifest || !manifest->is_object())
        co_return;
    // Set before the signature is looked at: a readable manifest that fails verification still
    // counts as an answer.
    m_answered = true;
    const auto info = verifiedUpdate(*manifest);
    if (info && isNewer(info->version)) {
        if (!isPoll)
            m_dismissed = false;
        // A poll gets here with the flag set when dismiss() was called while it waited for the
        // reply.
        if (m_dismissed)
            co_return;
        setAvailable(info);
        scheduleAutoApply();
        co_return;
    }
    // A readable answer without a verified newer release withdraws an earlier offer, unlike a
    // failed request, which keeps it.
    setAvailable(std::nullopt);
}

void UpdateService::setAvailable(std::optional<UpdateInfo> info)
{
    // Repeated polls that find the same release emit no signal.
    if (m_available == info)
        return;
    m_available = std::move(info);
    emit availableChanged();
}

void UpdateService::dismiss()
{
    m_dismissed = true;
    m_autoScheduled = false;
    // Without this, a step scheduled before the dismissal would still fire.
    m_autoTimer.cancel();
    setAvailable(std::nullopt);
}

bool UpdateService::apply()
{
    if (!m_available || !m_options.openUrl)
        return false;
    // Only the verified release address is opened; nothing is downloaded or started here.
    return m_options.openUrl(QUrl(m_available->windows));
}

void UpdateService::scheduleAutoApply()
{
    // One step is pending at a time; a further check that finds the release does not restart the
    // delay.
    if (m_autoScheduled || m_dismissed)
        return;
    m_autoScheduled = true;
    m_autoTimer = m_options.endpoint.clock->after(kAutoApplyDelayMs, this, [this] { autoApplyStep(); });
}

void UpdateService::autoApplyStep()
{
    // This platform has no installer to run: the automatic step leaves the offer on screen, and the
    // release page opens only on the user's click (apply). A page opening by itself would look like
    // something the user did not ask for.
    m_autoScheduled = false;
}

} // namespace services
