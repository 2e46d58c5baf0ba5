// Writes PNGs of the media viewer's views, dark and light: a photo with its caption and filmstrip, the viewer's
// menu, the equaliser panel and its share card, and the picture-in-picture window's frame. Run under Xvfb
// (scripts/screens.sh).
#include "features/common/AppEnv.h"
#include "features/viewer/PipWindows.h"
#include "features/viewer/ViewerController.h"
#include "state/AppState.h"
#include "state/ViewerState.h"
#include "widgets/ViewEnv.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A landscape of gradients standing in for a holiday photo.
QString paint(const QString &folder, int i)
{
    QImage image(1600, 1067, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor::fromHsv((200 + i * 40) % 360, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((30 + i * 40) % 360, 90, 250));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor::fromHsv((120 + i * 30) % 360, 140, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(500 + i * 200, 1250), 1100, 560);
    p.setBrush(QColor(255, 240, 200));
    p.drawEllipse(QPointF(1200 - i * 150, 260), 90, 90);
    p.end();
    const QString path = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i);
    image.save(path, "JPG");
    return path;
}

state::MessageList album(const QString &folder)
{
    state::MessageList list;
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("v%1").arg(i);
        m->seq = i + 1;
        m->out = i % 2 == 1;
        m->time = QStringLiteral("14:%1").arg(10 + i);
        m->date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        m->sender = m->out ? QStringLiteral("Алиса Смирнова") : QStringLiteral("Борис Иванов");
        model::MediaFile f;
        f.kind = QStringLiteral("photo");
        f.isImage = true;
        f.name = QStringLiteral("photo%1.jpg").arg(i);
        f.path = paint(folder, i);
        f.w = 1600;
        f.h = 1067;
        m->media = {f};
        if (i == 2)
            m->text = QStringLiteral("Вид с перевала на закате");
        list.push_back(m);
    }
    return list;
}

struct Shot
{
    const char *name;
    const char *file;
    QSize size;
    bool menu = false;
};

} // namespace

int main(int argc, char *argv[])
{
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir scratch;
    const Shot shots[] = {
        {"viewer-photo", "MediaViewer.qml", QSize(1180, 760)},
        {"viewer-menu", "MediaViewer.qml", QSize(1180, 760), true},
        {"viewer-eq-panel", "EqPanel.qml", QSize(520, 420)},
        {"viewer-eq-share", "EqShareCard.qml", QSize(360, 200)},
        {"viewer-pip-window", "PipWindow.qml", QSize(480, 270)},
    };
    bool ok = true;
    for (const Shot &shot : shots) {
        if (!QString::fromLatin1(shot.name).startsWith(only))
            continue;
        for (const bool dark : {true, false}) {
            state::AppState::Ports ports;
            state::AppState app(ports);
            const QString chatId = QStringLiteral("dm_1001_1002");
            model::Chat chat;
            chat.id = chatId;
            chat.name = QStringLiteral("Борис Иванов");
            app.chatList()->setChats({chat});
            app.nav()->openChat(chatId, false);
            const state::MessageList list = album(scratch.path());
            app.history()->setList(chatId, list);
            app.viewer()->openMediaViewer(list[2], 0);
            viewer::PipSession session(state::encodePipArgs("", 1920, 1080, 42000, false, 1.5, 0.8), app.viewer(), {});

            QQuickView view;
            QQmlEngine *engine = view.engine();
            engine->addImportPath(QStringLiteral("qrc:/"));
            widgets::ViewEnv::of(engine)->setDark(dark);
            common::AppEnv::of(engine)->setAppState(&app);
            QQmlComponent component(
                engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Viewer/qml/") + QString::fromLatin1(shot.file)));
            QVariantMap properties{{QStringLiteral("app"), QVariant::fromValue(&app)}};
            if (QString::fromLatin1(shot.file) == QLatin1String("EqShareCard.qml"))
                properties.insert(QStringLiteral("gains"), QVariantList{4, 3, 1, 0, -1, -2, 0, 2, 3, 5});
            if (QString::fromLatin1(shot.file) == QLatin1String("PipWindow.qml"))
                properties = {{QStringLiteral("session"), QVariant::fromValue(&session)}};
            std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
            auto *item = qobject_cast<QQuickItem *>(root.get());
            if (!item) {
                std::printf("FAILED %s: %s\n", shot.name, qPrintable(component.errorString()));
                ok = false;
                continue;
            }
            item->setSize(QSizeF(shot.size));
            view.setContent(QUrl(), &component, root.release());
            view.resize(shot.size);
            view.setColor(dark ? QColor(0x16, 0x17, 0x1c) : QColor(0xf2, 0xf3, 0xf5));
            view.show();
            settle(700);
            if (shot.menu) {
                if (auto *controller = item->findChild<viewer::ViewerController *>())
                    controller->openMenu(760, 260, false, shot.size.width(), shot.size.height());
                settle(300);
            }
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, QString::fromLatin1(shot.name),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            const bool saved = view.grabWindow().save(file);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
            ok = ok && saved;
        }
    }
    return ok ? 0 : 1;
}
