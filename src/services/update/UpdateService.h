#pragma once

#include "services/http/HttpsEndpoint.h"
#include "services/update/UpdateManifest.h"
#include "util/Clock.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace services {

// Keeps the application current: reads the signed release manifest every 600 s and whenever the application
// comes back to the foreground, and offers a release only when its Ed25519 signature, addresses and digests
// check out and it is newer than the running version. This platform has no installer of its own: the offer is
// shown, and the release address is opened in the browser only when the user asks (apply). Nothing downloaded
// is ever started. One per window; only the main window starts the checks.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    // The first line of the signed payload (16 ASCII characters: brand and manifest format version).
    static constexpr const char *kPayloadTag = kUpdatePayloadTag;
    static constexpr qint64 kPollMs = 600'000;
    static constexpr qint64 kCheckTimeoutMs = 10'000;
    static constexpr qint64 kAutoApplyDelayMs = 2'000;
    static constexpr qint64 kBusyRetryMs = 3'000;

    struct Options
    {
        // The manifest is read from endpoint.baseUrl + "/releases/latest.json", without a token.
        HttpsEndpoint endpoint;
        // The only host release addresses may name.
        QString serviceHost;
        // Raw 32-byte Ed25519 public key of the release signing; empty: nothing verifies.
        QByteArray publicKey;
        QString runningVersion;
        // Opens an address in the browser (QDesktopServices::openUrl by default).
        std::function<bool(const QUrl &)> openUrl;

        // The real service host, the built-in key and version, the desktop's browser.
        static Options defaults(QNetworkAccessManager &network);
    };

    explicit UpdateService(Options options, QObject *parent = nullptr);

    ~UpdateService() override;

    // The verified newer release, or nothing (none found, or dismissed).
    std::optional<UpdateInfo> available() const { return m_available; }
    // Whether the last check ended with a readable answer of the release host.
    bool lastCheckAnswered() const { return m_answered; }
    // True while a call is in progress (an installing platform would hold its automatic install meanwhile).
    void setIsBusy(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }

    // Starts the periodic check, the foreground check and one check at once (awaited). Later calls do nothing.
    QCoro::Task<> checkOnce();
    // A periodic check: skipped while the offer is dismissed.
    QCoro::Task<> poll();
    // A manual check: a newer release brings a dismissed offer back.
    QCoro::Task<> recheck();
    // Hides the offer until the next manual check that finds a newer release.
    void dismiss();
    // Opens the offered release in the browser; false when there is none or it could not be opened.
    bool apply();
    // Called when the application returns to the foreground (checkOnce connects it).
    void onResumed();

    bool isNewer(const QString &version) const;
    // The release of a manifest whose signature, addresses and digests check out, else nothing.
    std::optional<UpdateInfo> verifiedUpdate(const nlohmann::ordered_json &manifest) const;
    static QString updateManifestPayload(const nlohmann::ordered_json &manifest);
    bool trustedUpdateUrl(const QString &address) const;

    bool checking() const { return m_checking; }
    bool autoApplyScheduled() const { return m_autoScheduled; }

signals:
    void availableChanged();

private:
    QCoro::Task<> check(bool isPoll);
    void setAvailable(std::optional<UpdateInfo> info);
    void scheduleAutoApply();
    void autoApplyStep();
    void armPoll();

    Options m_options;
    std::optional<UpdateInfo> m_available;
    bool m_answered = false;
    std::function<bool()> m_isBusy;
    bool m_started = false;
    bool m_checking = false;
    // The check on its way: ended with the service, so its coroutine finishes instead of waiting for good.
    QPointer<QNetworkReply> m_inFlight;
    bool m_dismissed = false;
    bool m_autoScheduled = false;
    util::TimerHandle m_pollTimer;
    util::TimerHandle m_autoTimer;
};

} // namespace services
