// Where the viewer takes a file's bytes from: memory, then a non-empty local file, then the service host only,
// with a freshly signed address; and what saving and copying tell the user.
#include "features/viewer/ViewerController.h"
#include "state/ListsFixture.h"
#include "support/SpinUntil.h"

#include <QFile>
#include <QTemporaryDir>

using namespace state;

namespace {

class Addresses : public MediaAddresses
{
public:
    QString absoluteUploadUrl(const QString &p) const override
    {
        // A full address passes through unchanged, so a foreign host stays foreign and refusing it
        // is left to the controller.
        return p.startsWith(QLatin1String("http")) ? p : QStringLiteral("https://media.example") + p;
    }
    QCoro::Task<QString> playableMediaUrl(QString p) const override
    {
        co_return absoluteUploadUrl(p) + QStringLiteral("?e=9&s=fresh");
    }
    QCoro::Task<QString> resignedMediaUrl(QString p) const override { co_return absoluteUploadUrl(p); }
};

} // namespace

class ViewerFilesTest : public ListsTest
{
protected:
    QTemporaryDir dir;
    Addresses addresses;
    viewer::ViewerController controller;
    QStringList fetched;
    std::optional<QByteArray> answer = QByteArray("server");

    // The base SetUp goes first because the lines after it use app. The controller then gets its
    // state and a fetch that records the address instead of going to the network.
    void SetUp() override
    {
        ListsTest::SetUp();
        app->viewer()->setAddresses(&addresses);
        controller.setAppState(app.get());
        controller.setFetch([this](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            fetched << url;
            std::optional<QByteArray> copy = answer; // a returned member would be moved from
            co_return copy;
        });
    }
    // The file is closed when f goes out of scope, so the data is flushed before a caller reads
    // it. Empty data still creates the file, with a length of zero.
    QString file(const QString &name, const QByteArray &data)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }
    // Runs the controller's coroutine to its end from plain test code. The outer optional says
    // whether it has finished, the inner one whether there were bytes; with a single optional, "no
    // bytes" would look the same as "still waiting".
    std::optional<QByteArray> bytesOf(const model::MediaFile &f)
    {
        std::optional<std::optional<QByteArray>> out;
        // The lambda takes its values as parameters, not captures: the closure is a temporary that
        // dies with this statement, while parameters are kept in the coroutine's own frame.
        auto task = [](viewer::ViewerController *c, model::MediaFile file,
                        std::optional<std::optional<QByteArray>> *into) -> QCoro::Task<> {
            *into = co_await c->bytesOf(file);
        }(&controller, f, &out);
        EXPECT_TRUE(spinUntil([&] { return out.has_value(); }, 2000));
        // After a timeout the failure is already recorded, and the caller gets "no bytes".
        return out.value_or(std::nullopt);
    }
};

TEST_F(ViewerFilesTest, BytesComeFromMemoryThenALocalFileThenTheServiceHost)
{
    struct Case
    {
        const char *what;
        std::optional<QByteArray> bytes;
        std::optional<QString> path;
        std::optional<QString> url;
        std::optional<QByteArray> want;
        QStringList fetches;
    };
    const QString local = file("local.png", "local");
    const QString empty = file("empty.png", "");
    // Memory wins even though a path and an address are set too. The third and fourth rows show
    // that an empty file and a missing one both lead on to the signed address. The foreign host
    // ends with no bytes and no fetch.
    const Case cases[] = {
        {"memory first", QByteArray("mem"), local, "/media/a", QByteArray("mem"), {}},
        {"a local file without the network", std::nullopt, local, "/media/a", QByteArray("local"), {}},
        {"an empty file falls back", std::nullopt, empty, "/media/a", QByteArray("server"),
            {"https://media.example/media/a?e=9&s=fresh"}},
        {"a missing file falls back", std::nullopt, dir.filePath("gone"), "/media/b", QByteArray("server"),
            {"https://media.example/media/b?e=9&s=fresh"}},
        {"another host is never fetched", std::nullopt, std::nullopt, "https://evil.example/x.png", std::nullopt, {}},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        // The list grows across calls, so it is emptied to compare this row's fetches alone.
        fetched.clear();
        model::MediaFile f;
        f.kind = QStringLiteral("photo");
        f.bytes = c.bytes;
        f.path = c.path;
        f.url = c.url;
        EXPECT_EQ(bytesOf(f), c.want) << c.what;
        EXPECT_EQ(fetched, c.fetches) << c.what;
    }
    answer.reset(); // a refused address counts as no bytes
    model::MediaFile f;
    f.url = QStringLiteral("/media/c");
    EXPECT_EQ(bytesOf(f), std::nullopt);
}

TEST_F(ViewerFilesTest, SavingSuggestsASafeNameAndTellsTheOutcome)
{
    loadChats({timed("a", 10)});
    auto m = std::make_shared<model::Message>(message("v", 1, QString()));
    model::MediaFile video;
    video.kind = QStringLiteral("video");
    video.url = QStringLiteral("/media/v");
    video.name = QStringLiteral("../../clip.mp4");
    m->media = {video};
    app->history()->setList("a", {m});
    open("a");
    app->viewer()->openMediaViewer(m, 0);

    QStringList asked;
    std::optional<QString> chosen = QStringLiteral("/home/u/clip.mp4");
    // Replaces the save dialog: it records the title and the suggested name, and answers with a
    // path or, for a cancel, nullopt. The expected "clip.mp4" shows that the "../../" of the
    // remote name is gone before the user is asked.
    controller.setSave([&](QByteArray, QString title, QString name) -> QCoro::Task<std::optional<QString>> {
        asked << title + QLatin1Char('|') + name;
        co_return chosen;
    });
    auto saved = controller.downloadTask();
    ASSERT_TRUE(spinUntil([&] { return !asked.isEmpty(); }, 2000));
    EXPECT_EQ(asked, QStringList({"Сохранить видео|clip.mp4"}));
    EXPECT_EQ(app->toast(), "Видео сохранено");

    // The old toast has to go, or the check for silence after the cancel would read the success
    // text.
    app->clearToast();
    chosen.reset();
    auto cancelled = controller.downloadTask();
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2; }, 2000));
    // Lets pending work run first, so that a toast arriving late would still be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->toast(), "") << "a cancelled dialog is silent";

    // With no bytes from the fetch the download fails, and this time the user is told.
    answer.reset();
    auto failed = controller.downloadTask();
    ASSERT_TRUE(spinUntil([&] { return app->toast() == "Не удалось сохранить"; }, 2000));

    // A frame copy without a frame.
    controller.copyFrame({});
    // An empty image is refused within the call itself, so the toast can be read at once.
    EXPECT_EQ(app->toast(), "Не удалось скопировать");
}

// No save function is set here, so the download takes the other way: the controller emits
// saveDialogRequested and waits until saveDialogAnswered brings the chosen place.
TEST_F(ViewerFilesTest, TheViewsSaveDialogPicksThePlaceAndTheBytesAreWrittenThere)
{
    loadChats({timed("a", 10)});
    auto m = std::make_shared<model::Message>(message("p", 1, QString()));
    model::MediaFile photo;
    photo.kind = QStringLiteral("photo");
    photo.url = QStringLiteral("/media/p");
    photo.name = QStringLiteral("../sea.jpg");
    m->media = {photo};
    app->history()->setList("a", {m});
    open("a");
    app->viewer()->openMediaViewer(m, 0);

    struct Asked
    {
        QString title;
        QUrl suggested;
    };
    std::vector<Asked> asked;
    QObject::connect(&controller, &viewer::ViewerController::saveDialogRequested,
        [&](const QString &title, const QUrl &, const QUrl &suggested) {
            asked.push_back({title, suggested});
        });

    // Chosen: the bytes land in the chosen file.
    auto first = controller.downloadTask();
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 1; }, 2000));
    EXPECT_EQ(asked[0].title, "Сохранить изображение");
    EXPECT_EQ(asked[0].suggested.fileName(), "sea.jpg") << "the remote name made safe";
    const QString chosen = dir.filePath(QStringLiteral("picked.jpg"));
    // No event loop turn follows before the checks, so the file must be written and the toast set
    // by the time this call returns.
    controller.saveDialogAnswered(QUrl::fromLocalFile(chosen));
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("server"));
    EXPECT_EQ(app->toast(), "Изображение сохранено");

    // Cancelled: silent, nothing written; a late second answer does nothing.
    app->clearToast();
    auto second = controller.downloadTask();
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2; }, 2000));
    // An empty address is how the dialog reports a cancel. It ends the waiting download, so the
    // answer after it finds nothing to save and late.jpg must not appear.
    controller.saveDialogAnswered(QUrl());
    controller.saveDialogAnswered(QUrl::fromLocalFile(dir.filePath(QStringLiteral("late.jpg"))));
    EXPECT_EQ(app->toast(), "");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("late.jpg"))));

    // A place that cannot be written, or not a local file: a failure, said so.
    const QString notAFolder = file(QStringLiteral("plain"), "x");
    for (const QUrl &bad : {QUrl::fromLocalFile(notAFolder + QStringLiteral("/x.jpg")),
             QUrl(QStringLiteral("https://example.org/x.jpg"))}) {
        app->clearToast();
        // The list still holds the requests of the earlier downloads, so the new one is recognised
        // by growth, not by a fixed count.
        const size_t before = asked.size();
        auto third = controller.downloadTask();
        ASSERT_TRUE(spinUntil([&] { return asked.size() == before + 1; }, 2000));
        controller.saveDialogAnswered(bad);
        EXPECT_EQ(app->toast(), "Не удалось сохранить") << bad.toString().toStdString();
    }
}
