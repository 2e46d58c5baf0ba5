// An album of ten 12 MP photos sent to the local service, and a chat of 200 albums scrolled on a real window
// (scripts/bench-media.sh, Xvfb with software GL). The send goes through the state's preview and upload run
// with the window's media port: wall time from the send to the stored message (goal <= 2x what ImageMagick
// takes for the same resizing alone) and the peak of resident memory during it (goal <= +200 MiB). The chat:
// frame intervals while its rows scroll a step a frame (p99 <= 16.7 ms).
#include "LocalServiceFixture.h"
#include "app/session/SessionBackend.h"
#include "app/session/SessionMediaBackend.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stores/ChatStore.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/BareScroll.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Times three stages in one process, one after another: ImageMagick's convert on ten generated
// photos, the same files sent through AppState's upload state to a signed-in local service, and a
// generated history scrolled in a ListView. A single QElapsedTimer is restarted for each stage, so
// a stage's time has to be read before the next restart. Upload progress and frame times are
// gathered by signal handlers, which run while the waits between steps let events through. The
// backends, the account and the endpoint are declared ahead of the AppState that is given their
// addresses, so they are destroyed after it.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// Answers the state's questions about the account with fixed values: signed in, the same id as
// user id and name, and 0 for writeUntilMs. main fills id from the session before the state gets
// the pointer.
class Account final : public state::AccountInfo
{
public:
    QString id;
    bool signedIn() const override { return true; }
    QString userId() const override { return id; }
    QString userName() const override { return id; }
    qint64 writeUntilMs() const override { return 0; }
};

// A photo-like picture: a wash with shapes and a little grain, so that it compresses as a camera's would.
QString writePhoto(const QString &path, QSize size, int hue)
{
    // The 32-bit format lets the grain loop below treat a scan line as an array of QRgb. A
    // 4000x3000 picture takes 4000 * 3000 * 4 = 48,000,000 bytes while it is being made.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv(hue % 360, 140, 230));
    g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    // Multiplying by 37 and 53 modulo 100 scatters the twelve centres without a random source: k =
    // 3 lands at 11 % of the width and 59 % of the height.
    for (int k = 0; k < 12; ++k) {
        p.setBrush(QColor::fromHsv((hue + 30 * k) % 360, 160, 200, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(size.width() * ((k * 37) % 100) / 100.0, size.height() * ((k * 53) % 100) / 100.0),
            size.width() / 8.0, size.height() / 8.0);
    }
    // The painter has to let go of the image before its pixels are written directly.
    p.end();
    // Seeded from the hue, so a given hue and size get the same grain on every run and the file
    // sizes stay comparable.
    QRandomGenerator random(quint32(hue + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(17) yields 0 to 16, so the grain is -8 to +8. One value shifts all three
            // channels, which changes brightness and not tint; the clamp keeps a channel of 250
            // with +8 at 255 and stops it from spilling into its neighbour.
            const int d = int(random.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(
                std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255), std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    image.save(path, "JPG", 90);
    return path;
}

// Samples the resident memory on a short timer; the highest value seen since the last reset.
class PeakMemory
{
public:
    PeakMemory()
    {
        // The lambda holds this, which is sound because the timer is a member and goes away with
        // the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, benchfig::residentKiB()); });
        m_timer.start(5);
    }
    // The timer fires only when the event loop gets to run, so a long blocking step leaves a gap
    // in the samples. One more reading here covers at least the moment of the call.
    long peakKiB() const { return std::max(m_peak, benchfig::residentKiB()); }

private:
    QTimer m_timer;
    long m_peak = 0;
};

// Builds the history oldest first. pictures must not be empty, since its size is used as a
// divisor, and its even entries must be the landscape ones, as main writes them.
state::MessageList albums(int count, const QStringList &pictures, qint64 now)
{
    state::MessageList list;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("a%1").arg(i);
        m->seq = i + 1;
        // Rows 0, 3, 6 and so on are the user's own; the others carry the sender that an incoming
        // message shows.
        m->out = i % 3 == 0;
        if (!m->out) {
            m->sender = QStringLiteral("Борис Иванов");
            m->senderId = QStringLiteral("u2");
        }
        // Messages stand ten minutes apart and end ten minutes before now: with 200 of them the
        // first is 120,000 s old and the last 600 s.
        m->timeUnix = now - qint64(count - i) * 600;
        if (i % 4 == 0)
            m->text = QStringLiteral("Фото с прогулки, день %1").arg(i);
        // 7 and 10 share no factor, so ten rows in a row get each album size from 1 to 10 once (1,
        // 8, 5, 2, 9, 6, 3, 10, 7, 4). 200 rows therefore hold 20 * 55 = 1100 photos, with
        // neighbouring rows differing in layout and height.
        const int n = 1 + (i * 7) % 10;
        for (int k = 0; k < n; ++k) {
            model::MediaFile f;
            // Starting at i shifts the pictures by one from row to row, so albums of equal size
            // still begin with different files. An album has at most ten photos, so with ten
            // pictures none repeats inside it.
            const int which = (i + k) % int(pictures.size());
            f.kind = QStringLiteral("photo");
            f.isImage = true;
            f.name = QStringLiteral("p%1.jpg").arg(which);
            f.path = pictures[which];
            // The stated size has to match the file behind it: even numbers are 1280x960 and odd
            // ones 960x1280, the same rule main uses when it writes them.
            const bool wide = which % 2 == 0;
            f.w = wide ? 1280 : 960;
            f.h = wide ? 960 : 1280;
            m->media.push_back(f);
        }
        list.push_back(std::move(m));
    }
    return list;
}

} // namespace

using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    QTemporaryDir scratch;

    std::printf("making ten 12 MP photos...\n");
    QStringList photos;
    for (int i = 0; i < 10; ++i)
        photos << writePhoto(scratch.filePath(QStringLiteral("photo%1.jpg").arg(i)), QSize(4000, 3000), 36 * i);
    qint64 inputBytes = 0;
    for (const QString &p : photos)
        inputBytes += QFileInfo(p).size();

    // The same resizing by ImageMagick alone, one file after another as the app prepares them.
    QElapsedTimer clock;
    // Only the convert runs are inside this time. Making the photos comes before it, while
    // starting a process for each file is included.
    clock.start();
    bool magickOk = true;
    for (int i = 0; i < photos.size(); ++i) {
        // execute blocks until the process ends, so the files go strictly one by one. The ">" in
        // the size means shrink only: 4000x3000 becomes 1280x960. A tool that cannot be started
        // gives a negative code, which clears magickOk and marks the printed time as FAILED.
        const int code = QProcess::execute(QStringLiteral("convert"),
            {photos[i], QStringLiteral("-auto-orient"), QStringLiteral("-resize"), QStringLiteral("1280x1280>"),
                QStringLiteral("-quality"), QStringLiteral("80"),
                scratch.filePath(QStringLiteral("magick%1.jpg").arg(i))});
        magickOk = magickOk && code == 0;
    }
    const double magickMs = double(clock.nsecsElapsed()) / 1e6;

    // Declared before the service, so the directory is removed only after the service object is
    // gone.
    QTemporaryDir data;
    localtest::ServiceProcess service(data.path());
    if (!service.start({QStringLiteral("--seed")})) {
        std::printf("FAILED: the local service did not start\n");
        return 1;
    }
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    if (!anna) {
        std::printf("FAILED: no session\n");
        return 1;
    }
    Account account;
    account.id = anna->userId;
    app::SessionBackend backend(*anna->client);
    QNetworkAccessManager network;
    services::HttpsEndpoint endpoint;
    endpoint.network = &network;
    endpoint.baseUrl = service.httpsBase();
    // The token is copied into the lambda, so the endpoint does not depend on the session object
    // for it.
    endpoint.token = [token = anna->token] { return token; };
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list with the certificate the service presents for itself, so
    // connections through this endpoint are verified against that one.
    ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
    endpoint.ssl = ssl;
    app::SessionMediaBackend media(anna->client.get(), endpoint);
    state::AppState::Ports ports;
    ports.backend = &backend;
    ports.account = &account;
    state::AppState app(ports);
    app.media()->setBackend(&media);
    const QString chatId = QStringLiteral("dm_u1_u2");
    model::Chat chat;
    chat.id = chatId;
    chat.name = QStringLiteral("Борис Иванов");
    chat.kind = QStringLiteral("direct");
    app.chatList()->setChats({chat});
    app.nav()->openChat(chatId, false);

    // The album: preview, send, every file prepared and uploaded, the message stored.
    const long beforeKiB = benchfig::residentKiB();
    PeakMemory peak;
    int progressSteps = 0;
    double lastProgress = 0;
    state::MessagePtr sent;
    // Runs on each change of the uploads and takes the newest message of the chat as the album;
    // the chat may still be empty on the first calls. Only a rise in progress counts as a step:
    // reports of 0, 0.2, 0.2 and 0.5 make two.
    QObject::connect(app.media()->uploads(), &state::MediaSendState::uploadsChanged, [&] {
        const auto *list = app.history()->list(chatId);
        if (!list || list->empty())
            return;
        sent = list->back();
        if (sent->uploadProgress() > lastProgress) {
            lastProgress = sent->uploadProgress();
            ++progressSteps;
        }
    });
    // Restarted before the files are added, so building the preview is part of the send time.
    clock.restart();
    app.media()->uploads()->addLocalFiles(photos);
    const int inPreview = app.media()->uploads()->previewCount();
    app.media()->uploads()->send();
    // The wait ends when the message has an id or when its upload has failed, and gives up after
    // 600,000 ms, which is ten minutes.
    const bool stored = benchfig::waitFor(
        [&] {
            if (!sent)
                return false;
            return (sent->id && !sent->id->isEmpty()) || sent->uploadStatus() == QLatin1String("failed");
        },
        600000);
    const double sendMs = double(clock.nsecsElapsed()) / 1e6;
    const long peakKiB = peak.peakKiB();
    // stored is also true after a failed upload, so the id is asked for again, along with all ten
    // files.
    const bool ok = stored && sent && sent->id && sent->media.size() == 10;
    std::printf("album: %d photos in the preview, %.1f MiB of JPEG, %s\n", inPreview, double(inputBytes) / 1048576.0,
        ok ? "stored" : "NOT stored");
    std::printf("  preparation and upload: %.0f ms, %d progress steps (ImageMagick resizing alone: %.0f ms%s)\n",
        sendMs, progressSteps, magickMs, magickOk ? "" : ", FAILED");
    std::printf("  ratio %.2f (goal <= 2.00)\n", magickMs > 0 ? sendMs / magickMs : -1.0);
    std::printf("  resident memory: %.0f MiB before, peak %.0f MiB, +%.0f MiB (goal <= +200)\n",
        double(beforeKiB) / 1024.0, double(peakKiB) / 1024.0, double(peakKiB - beforeKiB) / 1024.0);
    // Without a time to divide by, the goal gets NaN where the printed line shows -1. As an
    // example, a 3000 ms send against 2000 ms of resizing gives 1.50.
    benchfig::goal(
        "album send against ImageMagick's resizing, ratio", magickMs > 0 ? sendMs / magickMs : qQNaN(), 2, "");
    benchfig::goal("album send, resident peak", double(peakKiB - beforeKiB) / 1024.0, 200, "MiB");

    // A chat of 200 albums of 1 to 10 prepared photos, scrolled from its end a step a frame.
    QStringList pictures;
    // Already at the size of prepared photos, and alternating landscape and portrait in the order
    // albums() assumes.
    for (int i = 0; i < 10; ++i)
        pictures << writePhoto(scratch.filePath(QStringLiteral("small%1.jpg").arg(i)),
            i % 2 == 0 ? QSize(1280, 960) : QSize(960, 1280), 20 * i + 7);
    const QString albumChat = QStringLiteral("albums");
    model::Chat albumsChat = chat;
    albumsChat.id = albumChat;
    app.chatList()->setChats({chat, albumsChat});
    app.nav()->openChat(albumChat, false);
    app.history()->setList(albumChat, albums(200, pictures, app.nowUnix()));

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The state has to be in place before the component is created, because the list's model
    // binding reads AppEnv.appState at that point.
    common::AppEnv::of(view.engine())->setAppState(&app);
    widgets::ViewEnv::of(view.engine())->setReduceMotion(true);
    view.resize(1180, 760);
    view.setColor(QColor(0x0B, 0x0B, 0x10));
    QQmlComponent component(view.engine());
    // cacheBuffer keeps rows built up to 400 px beyond the visible area, so part of the cost of
    // making a row falls before it scrolls into view.
    component.setData("import QtQuick\nimport Zelmor.Features.Common\nimport Zelmor.Features.Conversation\n"
                      "ListView { width: 820; height: 760; clip: true; cacheBuffer: 400\n"
                      "  model: AppEnv.appState.history.model\n"
                      "  delegate: MessageRow { width: ListView.view.width } }",
        QUrl(QStringLiteral("qrc:/bench/AlbumList.qml")));
    auto *listView = qobject_cast<QQuickItem *>(component.create());
    if (!listView) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, listView);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    // Called by name because the C++ class behind ListView is not public. The second of spinning
    // afterwards lets the rows at the end get built before memory is read and the scroll starts.
    QMetaObject::invokeMethod(listView, "positionViewAtEnd");
    benchfig::spinFor(1000);
    const long chatKiB = benchfig::residentKiB();

    std::vector<qint64> swaps;
    // No events are handled between this connection and the restart below, so every recorded swap
    // is measured from the new start.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });
    clock.restart();
    constexpr double kStep = 45;
    // Each pass moves the list up by one step and waits for a new swap, at most a second, so steps
    // are not merged into one frame. It ends at the top or after 1200 passes, which cover 1200 *
    // 45 = 54,000 px.
    for (int frame = 0; frame < 1200 && !listView->property("atYBeginning").toBool(); ++frame) {
        listView->setProperty("contentY", listView->property("contentY").toDouble() - kStep);
        const size_t before = swaps.size();
        (void)benchfig::waitFor([&] { return swaps.size() > before; }, 1000);
    }
    // n swaps give n - 1 intervals: swaps at 10, 26 and 43 ms yield 16 and 17. The wait for the
    // first frame is left out.
    std::vector<double> intervals;
    for (size_t i = 1; i < swaps.size(); ++i)
        intervals.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    std::printf("chat of 200 albums: %zu scroll frames of %.0f px, p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 "
                "<= 16.7)\n",
        intervals.size(), kStep, percentile(intervals, 0.5), percentile(intervals, 0.99), percentile(intervals, 1.0));
    benchfig::goal("chat of 200 albums: scroll frame p99", percentile(intervals, 0.99), 16.7);
    std::printf("  resident memory: %.0f MiB with the chat open, %.0f MiB after the scroll\n", double(chatKiB) / 1024.0,
        double(benchfig::residentKiB()) / 1024.0);
    // The baseline uses the same window size, the same step and as many frames as were drawn
    // above, so the two sets of figures can be set side by side.
    benchfig::printBare("the same steps", benchfig::bareScroll(QSize(1180, 760), -kStep, int(swaps.size())));

    // The exit code reports only whether the album was stored; a missed goal does not change it.
    return ok ? 0 : 1;
}
