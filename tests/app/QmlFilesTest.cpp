// Every QML file of the application loads offscreen without a single QML warning or error.
#include "app/SessionGate.h"
#include "features/capture/NoteTiles.h"
#include "features/capture/RecordButton.h"
#include "features/common/AppEnv.h"
#include "features/conversation/MediaTileView.h"
#include "features/mobile/MobileFolderEditorModel.h"
#include "features/news/NewsFeed.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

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
    {QStringLiteral("src/features/common/qml"), QStringLiteral("qrc:/Zelmor/Features/Common/qml/")},
    {QStringLiteral("src/features/drawer/qml"), QStringLiteral("qrc:/Zelmor/Features/Drawer/qml/")},
    {QStringLiteral("src/features/auth/qml"), QStringLiteral("qrc:/Zelmor/Features/Auth/qml/")},
    {QStringLiteral("src/features/legal/qml"), QStringLiteral("qrc:/Zelmor/Features/Legal/qml/")},
    {QStringLiteral("src/features/news/qml"), QStringLiteral("qrc:/Zelmor/Features/News/qml/")},
    {QStringLiteral("src/features/profile/qml"), QStringLiteral("qrc:/Zelmor/Features/Profile/qml/")},
    {QStringLiteral("src/features/chat/qml"), QStringLiteral("qrc:/Zelmor/Features/Chat/qml/")},
    {QStringLiteral("src/features/capture/qml"), QStringLiteral("qrc:/Zelmor/Features/Capture/qml/")},
    {QStringLiteral("src/features/conversation/qml"), QStringLiteral("qrc:/Zelmor/Features/Conversation/qml/")},
    {QStringLiteral("src/features/stickers/qml"), QStringLiteral("qrc:/Zelmor/Features/Stickers/qml/")},
    {QStringLiteral("src/features/composer/qml"), QStringLiteral("qrc:/Zelmor/Features/Composer/qml/")},
    {QStringLiteral("src/features/sidebar/qml"), QStringLiteral("qrc:/Zelmor/Features/Sidebar/qml/")},
    {QStringLiteral("src/features/moderation/qml"), QStringLiteral("qrc:/Zelmor/Features/Moderation/qml/")},
    {QStringLiteral("src/features/admin/qml"), QStringLiteral("qrc:/Zelmor/Features/Admin/qml/")},
    {QStringLiteral("src/features/settings/qml"), QStringLiteral("qrc:/Zelmor/Features/Settings/qml/")},
    {QStringLiteral("src/features/guilds/qml"), QStringLiteral("qrc:/Zelmor/Features/Guilds/qml/")},
    {QStringLiteral("src/features/calls/qml"), QStringLiteral("qrc:/Zelmor/Features/Calls/qml/")},
    {QStringLiteral("src/features/mobilechat/qml"), QStringLiteral("qrc:/Zelmor/Features/MobileChat/qml/")},
    {QStringLiteral("src/features/mobile/qml"), QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/")},
};

// The roles a chat row takes, as an empty chat.
QVariantMap chatRowRoles()
{
    QVariantMap roles;
    for (const char *name : {"chatId", "name", "avatarGradient", "initials", "avatarUrl", "timeText", "emojiStatus",
             "lineText", "lineSource"})
        roles.insert(QString::fromLatin1(name), QString());
    for (const char *name : {"online", "pinned", "muted", "isGroup", "isSaved", "verified", "calling"})
        roles.insert(QString::fromLatin1(name), false);
    roles.insert(QStringLiteral("unread"), 0);
    roles.insert(QStringLiteral("marks"), 0);
    return roles;
}

// A chat row of the desktop list, with its place.
QVariantMap pinDragRowRoles()
{
    QVariantMap roles = chatRowRoles();
    roles.insert(QStringLiteral("index"), 0);
    return roles;
}

// The roles a chat row of the narrow home takes, as an empty chat.
QVariantMap mobileChatRowRoles()
{
    QVariantMap roles = chatRowRoles();
    roles.remove(QStringLiteral("lineText"));
    roles.remove(QStringLiteral("lineSource"));
    roles.remove(QStringLiteral("calling"));
    for (const char *name : {"preview", "previewLine", "draftLine"})
        roles.insert(QString::fromLatin1(name), QString());
    return roles;
}

// The roles of one shared-media item of the profile, as an empty photo.
QVariantMap profileItemRoles()
{
    QVariantMap roles;
    for (const char *name : {"itemKey", "title", "subtitle", "url", "picture", "duration"})
        roles.insert(QString::fromLatin1(name), QString());
    roles.insert(QStringLiteral("fileIndex"), 0);
    roles.insert(QStringLiteral("isVideo"), false);
    roles.insert(QStringLiteral("selected"), false);
    return roles;
}

// A media grid tile's roles: an item's, with its picture's size.
QVariantMap profileTileRoles()
{
    QVariantMap roles = profileItemRoles();
    roles.insert(QStringLiteral("pictureWidth"), 0);
    roles.insert(QStringLiteral("pictureHeight"), 0);
    return roles;
}

// The roles of one call tile, as a camera tile without video.
QVariantMap callTileRoles()
{
    QVariantMap roles;
    for (const char *name : {"key", "identity", "name", "initials", "gradient"})
        roles.insert(QString::fromLatin1(name), QString());
    for (const char *name : {"screen", "local", "speaking", "micOff", "mutedForMe", "hasVideo", "sharing"})
        roles.insert(QString::fromLatin1(name), false);
    return roles;
}

// The roles of one row of the call's participants panel, a quiet remote participant.
QVariantMap participantRowRoles()
{
    QVariantMap roles;
    for (const char *name : {"identity", "name", "initials", "gradient", "subtitle"})
        roles.insert(QString::fromLatin1(name), QString());
    for (const char *name :
        {"speaking", "micOff", "mutedForMe", "sharing", "cameraOn", "videoHidden", "isLocal", "expanded"})
        roles.insert(QString::fromLatin1(name), false);
    roles.insert(QStringLiteral("volume"), 1.0);
    roles.insert(QStringLiteral("index"), 0);
    return roles;
}

// One object of a recording view's controller type, kept for the whole run.
template <typename T> QVariant noteObject()
{
    static T *object = new T;
    return QVariant::fromValue(static_cast<QObject *>(object));
}

// A row of the narrow layout with the given text roles empty, and `flags` false; `index` 0 where named.
QVariantMap mobileRowRoles(std::initializer_list<const char *> texts, std::initializer_list<const char *> flags = {})
{
    QVariantMap roles;
    for (const char *name : texts)
        roles.insert(QString::fromLatin1(name), name == std::string_view("index") ? QVariant(0) : QVariant(QString()));
    for (const char *name : flags)
        roles.insert(QString::fromLatin1(name), false);
    return roles;
}

// A search row's record: an empty chat.
QVariant mobileSearchRecord()
{
    QVariantMap record{{QStringLiteral("kind"), QStringLiteral("chat")}, {QStringLiteral("key"), QStringLiteral("k")},
        {QStringLiteral("chatId"), QStringLiteral("c")}, {QStringLiteral("unread"), 0},
        {QStringLiteral("muted"), false}, {QStringLiteral("saved"), false}, {QStringLiteral("online"), false}};
    for (const char *name : {"name", "title", "subtitle", "status", "firstName", "gradient", "initials", "photo"})
        record.insert(QString::fromLatin1(name), QString());
    return record;
}

// Files whose root declares required properties (list delegates) and what they are created with here.
const QVariantMap &initialPropertiesOf(const QString &relative)
{
    static const QVariantMap none;
    static const QHash<QString, QVariantMap> table{
        {QStringLiteral("src/features/conversation/qml/MessageRow.qml"),
            {{QStringLiteral("index"), 0}, {QStringLiteral("messageIndex"), 0},
                {QStringLiteral("messageId"), QStringLiteral("m1")}, {QStringLiteral("rowData"), QVariant()}}},
        {QStringLiteral("src/features/mobilechat/qml/MobileChatSwipeRow.qml"),
            {{QStringLiteral("index"), 0}, {QStringLiteral("messageIndex"), 0},
                {QStringLiteral("messageId"), QStringLiteral("m1")}, {QStringLiteral("rowData"), QVariant()}}},
        {QStringLiteral("src/features/sidebar/qml/ChatRow.qml"), chatRowRoles()},
        {QStringLiteral("src/features/sidebar/qml/PinDragRow.qml"), pinDragRowRoles()},
        {QStringLiteral("src/features/mobile/qml/MobileChatRow.qml"), mobileChatRowRoles()},
        // Recording notes: each view over a fresh controller of its own.
        {QStringLiteral("src/features/capture/qml/RecordButton.qml"),
            {{QStringLiteral("controller"), noteObject<capture::RecordButtonController>()}}},
        {QStringLiteral("src/features/capture/qml/RecordingRow.qml"),
            {{QStringLiteral("controller"), noteObject<capture::RecordButtonController>()}}},
        {QStringLiteral("src/features/capture/qml/CircleRecorder.qml"),
            {{QStringLiteral("controller"), noteObject<capture::CircleHoldController>()}}},
        {QStringLiteral("src/features/capture/qml/VoiceNoteTile.qml"),
            {{QStringLiteral("note"), noteObject<capture::NoteTileView>()}}},
        {QStringLiteral("src/features/capture/qml/RoundVideoTile.qml"),
            {{QStringLiteral("note"), noteObject<capture::NoteTileView>()}}},
        // The sign-in frame's news panel and article: over the frame's feed, here an empty one.
        {QStringLiteral("src/features/news/qml/NewsPanel.qml"),
            {{QStringLiteral("feed"), noteObject<news::NewsFeed>()}}},
        {QStringLiteral("src/features/news/qml/NewsArticleMorph.qml"),
            {{QStringLiteral("feed"), noteObject<news::NewsFeed>()}}},
        // Media tiles: each over an empty tile view.
        {QStringLiteral("src/features/conversation/qml/MediaBlock.qml"),
            {{QStringLiteral("tile"), noteObject<conversation::MediaTileView>()}}},
        {QStringLiteral("src/features/conversation/qml/AlbumTiles.qml"),
            {{QStringLiteral("tile"), noteObject<conversation::MediaTileView>()}}},
        {QStringLiteral("src/features/conversation/qml/FileRows.qml"),
            {{QStringLiteral("tile"), noteObject<conversation::MediaTileView>()}}},
        {QStringLiteral("src/features/conversation/qml/GifTile.qml"),
            {{QStringLiteral("tile"), noteObject<conversation::MediaTileView>()}}},
        {QStringLiteral("src/features/conversation/qml/PollBubble.qml"),
            {{QStringLiteral("tile"), noteObject<conversation::MediaTileView>()}}},
        {QStringLiteral("src/features/conversation/qml/EqShareCard.qml"),
            {{QStringLiteral("gains"), QVariantList{1, -2, 3}}}},
        // The media layers: each over the loader's own application state (none here), the tile over an empty file.
        {QStringLiteral("src/features/composer/qml/MediaPreviewModal.qml"),
            {{QStringLiteral("app"), QVariant::fromValue<QObject *>(nullptr)}}},
        {QStringLiteral("src/features/composer/qml/NewPollModal.qml"), {{QStringLiteral("app"), QVariant()}}},
        {QStringLiteral("src/features/composer/qml/AttachmentMenu.qml"),
            {{QStringLiteral("app"), QVariant::fromValue<QObject *>(nullptr)}}},
        {QStringLiteral("src/features/composer/qml/AttachTile.qml"),
            {{QStringLiteral("file"),
                QVariantMap{{QStringLiteral("name"), QStringLiteral("a.pdf")}, {QStringLiteral("source"), QString()},
                    {QStringLiteral("video"), false}, {QStringLiteral("label"), QStringLiteral("PDF")},
                    {QStringLiteral("dur"), QString()}, {QStringLiteral("number"), 0}}}}},
        // The profile's shared media: one item's roles.
        {QStringLiteral("src/features/profile/qml/MediaTile.qml"), profileTileRoles()},
        {QStringLiteral("src/features/profile/qml/MediaRow.qml"), profileItemRoles()},
        {QStringLiteral("src/features/calls/qml/CallTile.qml"), callTileRoles()},
        {QStringLiteral("src/features/calls/qml/ParticipantRow.qml"), participantRowRoles()},
        // The narrow layout's folder and search rows.
        {QStringLiteral("src/features/mobile/qml/MobileFolderManageRow.qml"),
            mobileRowRoles({"folderId", "name", "emoji", "folderColor", "caption", "index"})},
        {QStringLiteral("src/features/mobile/qml/MobileFolderEditorChatRow.qml"),
            mobileRowRoles({"chatId", "name", "gradient", "initials", "photo", "index"}, {"saved", "ticked"})},
        {QStringLiteral("src/features/mobile/qml/MobileFolderEditorPicker.qml"),
            {{QStringLiteral("editor"), noteObject<mobile::MobileFolderEditorModel>()}}},
        {QStringLiteral("src/features/mobile/qml/MobileSearchResultRow.qml"),
            {{QStringLiteral("modelData"), mobileSearchRecord()}, {QStringLiteral("index"), 0}}},
        {QStringLiteral("src/features/mobile/qml/MobileSearchRecentRow.qml"),
            {{QStringLiteral("modelData"), mobileSearchRecord()}}},
        {QStringLiteral("src/features/mobile/qml/MobileSearchPersonTile.qml"),
            {{QStringLiteral("modelData"), mobileSearchRecord()}}},
    };
    const auto it = table.constFind(relative);
    return it == table.cend() ? none : *it;
}

// The viewer's files need its controllers and are each loaded with them by the viewer's own view test.
bool loadedElsewhere(const QString &relative)
{
    return relative.startsWith(QLatin1String("src/features/viewer/qml/"));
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

// Each session status in a test of its own: the files load under every one, and the runs go side by side.
class QmlFilesUnder : public testing::TestWithParam<app::SessionGate::Status>
{ };

TEST_P(QmlFilesUnder, EveryFileLoadsWithoutWarnings)
{
    const QStringList files = allQmlFiles();
    ASSERT_GT(files.size(), 20);
    const app::SessionGate::Status screen = GetParam();
    for (const QString &file : files) {
        if (loadedElsewhere(file))
            continue;
        const QString url = urlOf(file);
        ASSERT_FALSE(url.isEmpty()) << "no module folder for " << file.toStdString();
        QQmlEngine engine;
        QmlWarnings warnings(engine);
        state::AppState appState(state::AppState::Ports{});
        common::AppEnv::of(&engine)->setAppState(&appState);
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

INSTANTIATE_TEST_SUITE_P(QmlFiles, QmlFilesUnder,
    testing::Values(app::SessionGate::Status::Unknown, app::SessionGate::Status::SignedOut,
        app::SessionGate::Status::AwaitingTotp, app::SessionGate::Status::AwaitingEmail,
        app::SessionGate::Status::SignedIn, app::SessionGate::Status::PermanentlyBanned),
    [](const testing::TestParamInfo<app::SessionGate::Status> &info) {
        return std::string(QMetaEnum::fromType<app::SessionGate::Status>().valueToKey(int(info.param)));
    });

namespace {

// One text element of a QML file: its kind, line, and the `text:` and `textFormat:` bindings of its own level.
struct TextElement
{
    QString kind;
    int line = 0;
    QString text;
    QString format;
};

QList<TextElement> textElements(const QString &source)
{
    static const QRegularExpression opening(QStringLiteral(R"((?<![\w.])(Text|Label|TextEdit|TextArea)\s*\{)"));
    static const QRegularExpression textBinding(QStringLiteral(R"((?:^|[\s;{])text\s*:\s*([^\n;]*))"));
    static const QRegularExpression formatBinding(QStringLiteral(R"((?:^|[\s;{])textFormat\s*:\s*([\w.]+))"));
    QList<TextElement> found;
    auto it = opening.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The element's own level: nested elements and strings blanked out.
        QString own;
        int depth = 0;
        QChar quote;
        for (qsizetype i = m.capturedEnd(); i < source.size(); ++i) {
            const QChar c = source.at(i);
            if (!quote.isNull()) {
                if (c == u'\\')
                    ++i;
                else if (c == quote)
                    quote = QChar();
                own += depth == 0 ? c : u' ';
                continue;
            }
            if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'{')
                ++depth;
            else if (c == u'}' && depth-- == 0)
                break;
            own += depth == 0 || c == u'{' ? c : u' ';
        }
        TextElement element{m.captured(1), int(source.left(m.capturedStart()).count(u'\n')) + 1, {}, {}};
        if (const auto t = textBinding.match(own); t.hasMatch())
            element.text = t.captured(1).trimmed();
        if (const auto f = formatBinding.match(own); f.hasMatch())
            element.format = f.captured(1);
        found.append(element);
    }
    return found;
}

// A text the view writes itself: a string literal, or one translated through the catalogue.
bool ownText(const QString &binding)
{
    static const QRegularExpression literal(QStringLiteral(
        R"(^("([^"\\]|\\.)*"|'([^'\\]|\\.)*'|ViewEnv\.tr\("([^"\\]|\\.)*"(,\s*ViewEnv\.localeRev)?\))$)"));
    return literal.match(binding).hasMatch();
}

} // namespace

// Qt's automatic format takes any text that looks like mark-up as rich text, pictures from the network
// included, so a name or message from the service could restyle the view or make it fetch addresses. Every
// text element whose text is not the view's own says its format, and only our own renderers of sanitised
// mark-up may say anything but plain text.
TEST(QmlFiles, TextsFromDataArePlainText)
{
    const QSet<QString> ownRichText{QStringLiteral("src/features/auth/qml/RecaptchaNotice.qml"),
        QStringLiteral("src/features/legal/qml/TermsAcceptRow.qml"), QStringLiteral("src/widgets/qml/MarkdownBody.qml"),
        QStringLiteral("src/widgets/qml/MarkdownPreview.qml"),
        // Search hits: the escaped text with the query's matches in bold (highlightRichText).
        QStringLiteral("src/features/sidebar/qml/SearchResults.qml")};
    int checked = 0;
    for (const QString &file : allQmlFiles()) {
        QFile f(QStringLiteral(TALVIK_SOURCE_DIR "/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const TextElement &e : textElements(QString::fromUtf8(f.readAll()))) {
            ++checked;
            const std::string where = file.toStdString() + ":" + std::to_string(e.line) + " " + e.kind.toStdString();
            if (e.format.isEmpty()) {
                EXPECT_TRUE(e.text.isEmpty() || ownText(e.text))
                    << where << " shows `" << e.text.toStdString() << "` in the automatic format";
            } else if (e.format != QLatin1String("Text.PlainText") && e.format != QLatin1String("TextEdit.PlainText")) {
                EXPECT_TRUE(ownRichText.contains(file)) << where << " uses " << e.format.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 100);
}
