// Every QML file of the application loads offscreen without a single QML warning or error.
#include "app/SessionGate.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Source folder of a QML module and the resource prefix its files load from.
struct ModuleFolder
{
    QString folder;
    QString prefix;
};

const ModuleFolder kFolders[] = {
    {QStringLiteral("src/app/qml"), QStringLiteral("qrc:/Zelmor/qml/")},
    {QStringLiteral("src/widgets/qml"), QStringLiteral("qrc:/Zelmor/Widgets/qml/")},
    {QStringLiteral("src/features/drawer/qml"), QStringLiteral("qrc:/Zelmor/Features/Drawer/qml/")},
    {QStringLiteral("src/features/auth/qml"), QStringLiteral("qrc:/Zelmor/Features/Auth/qml/")},
    {QStringLiteral("src/features/legal/qml"), QStringLiteral("qrc:/Zelmor/Features/Legal/qml/")},
    {QStringLiteral("src/features/news/qml"), QStringLiteral("qrc:/Zelmor/Features/News/qml/")},
    {QStringLiteral("src/features/profile/qml"), QStringLiteral("qrc:/Zelmor/Features/Profile/qml/")},
    {QStringLiteral("src/features/chat/qml"), QStringLiteral("qrc:/Zelmor/Features/Chat/qml/")},
};

// The roles a chat row takes, as an empty chat.
QVariantMap chatRowRoles()
{
    QVariantMap roles;
    for (const char *name : {"chatId", "name", "avatarGradient", "initials", "avatarUrl", "preview", "timeText",
             "draft", "typing", "emojiStatus"})
        roles.insert(QString::fromLatin1(name), QString());
    for (const char *name : {"online", "pinned", "muted", "isGroup", "isSaved", "verified", "calling"})
        roles.insert(QString::fromLatin1(name), false);
    roles.insert(QStringLiteral("unread"), 0);
    roles.insert(QStringLiteral("marks"), 0);
    return roles;
}

// Files whose root declares required properties (list delegates) and what they are created with here.
const QVariantMap &initialPropertiesOf(const QString &relative)
{
    static const QVariantMap none;
    static const QHash<QString, QVariantMap> table{
        {QStringLiteral("src/features/chat/qml/MessageRow.qml"),
            {{QStringLiteral("index"), 0}, {QStringLiteral("messageId"), QStringLiteral("m1")},
                {QStringLiteral("rowData"), QVariant()}}},
        {QStringLiteral("src/features/chat/qml/ChatRow.qml"), chatRowRoles()},
        {QStringLiteral("src/features/chat/qml/PinDragRow.qml"), chatRowRoles()},
    };
    const auto it = table.constFind(relative);
    return it == table.cend() ? none : *it;
}

QStringList allQmlFiles()
{
    QStringList files;
    QDirIterator it(
        QStringLiteral(TALVIK_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(QStringLiteral(TALVIK_SOURCE_DIR)).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString urlOf(const QString &relative)
{
    for (const ModuleFolder &m : kFolders)
        if (relative.startsWith(m.folder + QLatin1Char('/')))
            return m.prefix + relative.mid(m.folder.size() + 1);
    return {};
}

} // namespace

TEST(QmlFiles, EveryFileLoadsWithoutWarnings)
{
    const QStringList files = allQmlFiles();
    ASSERT_GT(files.size(), 20);
    for (const auto screen : {app::SessionGate::Status::Unknown, app::SessionGate::Status::SignedOut,
             app::SessionGate::Status::AwaitingTotp, app::SessionGate::Status::AwaitingEmail,
             app::SessionGate::Status::SignedIn, app::SessionGate::Status::PermanentlyBanned}) {
        for (const QString &file : files) {
            const QString url = urlOf(file);
            ASSERT_FALSE(url.isEmpty()) << "no module folder for " << file.toStdString();
            QQmlEngine engine;
            QmlWarnings warnings(engine);
            state::AppState appState(state::AppState::Ports{});
            widgets::ViewEnv::of(&engine)->setAppState(&appState);
            app::SessionGate::of(&engine)->setStatus(screen);
            QQuickWindow window;
            window.resize(1180, 760);
            QQmlComponent component(&engine, QUrl(url));
            ASSERT_TRUE(component.isReady()) << file.toStdString() << ": " << component.errorString().toStdString();
            std::unique_ptr<QObject> object(component.createWithInitialProperties(initialPropertiesOf(file)));
            ASSERT_TRUE(object) << file.toStdString() << ": " << component.errorString().toStdString();
            if (auto *item = qobject_cast<QQuickItem *>(object.get())) {
                item->setParentItem(window.contentItem());
                item->setSize(QSizeF(1180, 760));
            }
            window.show();
            (void)QTest::qWaitForWindowExposed(&window);
            QCoreApplication::processEvents();
            EXPECT_TRUE(warnings.lines().isEmpty()) << file.toStdString() << ":\n" << warnings.text().toStdString();
        }
    }
}
