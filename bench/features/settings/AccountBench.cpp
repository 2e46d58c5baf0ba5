// The account figures against the local service (scripts/bench.sh): the username check from the last
// keystroke to the answer shown (400 ms pause + the service), with no request for the states typed in
// between; and a 12 MP photo decoded, cropped to the avatar and uploaded. Goals: check <= 450 ms, photo <= 1 s.
#include "LocalServiceFixture.h"
#include "features/profile/PhotoCropModel.h"
#include "services/account/AccountClient.h"
#include "services/http/HttpsEndpoint.h"
#include "services/media/MediaHost.h"
#include "state/profiles/UsernameCheck.h"
#include "support/Goals.h"
#include "support/Wait.h"
#include "widgets/SceneDefaults.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <grpcpp/channel.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Waits in a nested event loop instead of sleeping, so timers and replies due in the meantime are
// still handled.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The name is taken by value so that the coroutine keeps its own copy across the await. The client
// is a bare pointer and must outlive the task. A failed call and a reply without a value both end
// as nullopt.
QCoro::Task<std::optional<services::UsernameCheck>> checkWith(services::AccountClient *client, QString name)
{
    auto result = co_await client->checkUsername(name, QString());
    if (!result.ok() || !result.value)
        co_return std::nullopt;
    co_return *result.value;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    QGuiApplication application(argc, argv);
    QTemporaryDir dir;
    // Declared after the directory, so it is destroyed first and its path exists for as long as it
    // does.
    localtest::ServiceProcess service(dir.path());
    if (!service.start()) {
        std::printf("FAILED: the local service did not start\n");
        return 1;
    }
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    if (!anna) {
        std::printf("FAILED: no sign-in\n");
        return 1;
    }
    const QString token = anna->token;
    services::AccountClient client([token] { return token; }, service.channel());

    // Username check: six keystrokes 80 ms apart, then the time until the status is an answer.
    constexpr int kRuns = 12;
    // Counts the lookups the check really makes, not the keystrokes.
    int requests = 0;
    state::UsernameCheck check(util::Clock::system(), [&requests, &client](QString name) {
        ++requests;
        return checkWith(&client, name);
    });
    std::vector<double> checkMs;
    for (int run = 0; run < kRuns; ++run) {
        // The closing x keeps one run's name from being a prefix of another's: without it, vera_1
        // would be typed again on the way to vera_11.
        const QString word = QStringLiteral("vera_%1x").arg(run);
        for (int i = 1; i <= word.size(); ++i) {
            check.update(word.left(i), true);
            // No pause after the last letter, so the timer starts right at the final keystroke.
            if (i < word.size())
                spin(80);
        }
        QElapsedTimer timer;
        timer.start();
        // A run still checking after five seconds is given up, and its time is recorded all the
        // same, which puts the worst figure far over the goal.
        while (check.status() == QLatin1String("checking") && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        checkMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Clears the field so that the next name starts from an empty one.
        check.update(QString(), false);
    }
    std::printf("username check: p50 %.1f ms, max %.1f ms, %d requests for %d names (goal <= 450 ms, one each)\n",
        percentile(checkMs, 0.5), percentile(checkMs, 1.0), requests, kRuns);
    benchfig::goal("username check, worst", percentile(checkMs, 1.0), 450);
    benchfig::goal("username check requests per name", double(requests) / kRuns, 1, "");

    // A 12 MP photo: decode, crop to the avatar, encode, upload.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    {
        // The gradient covers the whole image first, since a new QImage holds uninitialised
        // pixels. The block ends the painter before the image is encoded.
        QPainter p(&photo);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor(40, 90, 200));
        g.setColorAt(1, QColor(220, 120, 60));
        p.fillRect(photo.rect(), g);
        // Fixed arithmetic draws the same picture each time: i = 50 gives a 90x80 block at (850,
        // 50).
        for (int i = 0; i < 400; ++i)
            p.fillRect(
                QRect((i * 97) % 4000, (i * 61) % 3000, 40 + i % 90, 30 + i % 70), QColor::fromHsv(i % 360, 180, 200));
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG", 90);
    }
    QNetworkAccessManager network;
    services::HttpsEndpoint endpoint;
    // The endpoint keeps only a pointer, so the manager is declared before it.
    endpoint.network = &network;
    endpoint.baseUrl = service.httpsBase();
    endpoint.token = [token] { return token; };
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The service's own certificate becomes the sole authority in this copy of the configuration;
    // the process default stays as it was.
    ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
    endpoint.ssl = ssl;
    const services::MediaHost host(endpoint);
    std::vector<double> photoMs;
    bool uploaded = true;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        profile::PhotoCropModel::RenderJob job;
        // Decoding is inside the timed part, while the JPEG was encoded once beforehand.
        job.image = QImage::fromData(jpeg);
        job.avatar = true;
        const QByteArray avatar = profile::PhotoCropModel::render(job);
        const services::Result<QString> path = wait(host.uploadBytes(avatar, QStringLiteral("jpg")));
        photoMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // One failed upload or empty avatar keeps this false for the remaining runs.
        uploaded = uploaded && path.ok() && !avatar.isEmpty();
    }
    std::printf("avatar of a 12 MP photo (%lld KiB): p50 %.1f ms, max %.1f ms%s (goal <= 1000 ms)\n",
        static_cast<long long>(jpeg.size() / 1024), percentile(photoMs, 0.5), percentile(photoMs, 1.0),
        uploaded ? "" : ", UPLOAD FAILED");
    benchfig::goal("avatar of a 12 MP photo, worst", uploaded ? percentile(photoMs, 1.0) : benchfig::known(-1), 1000);
    // The exit code depends on the uploads and on exactly twelve requests; the measured times do
    // not enter it.
    return uploaded && requests == kRuns ? 0 : 1;
}
