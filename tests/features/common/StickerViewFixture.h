#pragma once

// A sticker view on a real window over a real application state signed in as u1, with files written to a
// temporary folder for picking and dropping.
#include "features/common/AppEnv.h"
#include "state/AppStateFixture.h"
#include "state/stickers/StickerState.h"
#include "support/QmlHarness.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQuickTest/quicktest.h>

class StickerViewTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;

    void SetUp() override
    {
        AppStateTest::SetUp();
        account.in = false; // nothing syncs in the background here
        app->useAccount(QStringLiteral("u1"));
    }
    void TearDown() override
    {
        view.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        AppStateTest::TearDown();
    }
    state::StickerState *stickers() const { return app->stickers(); }

    // The module whose views show() opens by file name.
    QString viewFolder = QStringLiteral("qrc:/Zelmor/Features/Stickers/qml/");

    void show(const QString &file, QSize size = {800, 700})
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine, QUrl(viewFolder + file));
        showComponent(component, size);
    }
    // A view written here, in the module's folder, so its imports resolve as the module's own files do.
    void showSource(const QByteArray &qml, QSize size = {800, 700})
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(viewFolder + QStringLiteral("TestHost.qml")));
        showComponent(component, size);
    }
    void showComponent(QQmlComponent &component, QSize size)
    {
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(view);
        window.resize(size);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    QQuickItem *find(QQuickItem *in, const QString &name) const { return findItem(in, name); }
    // A left click in the middle of the item.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // On the view as laid out, after the layouts the last change asked for (a list rebuilt by a removal).
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    // Text typed into whatever has the focus, as one key event.
    void type(const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &release);
        settle();
    }
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    static QByteArray picture(const char *format, QColor colour = Qt::red)
    {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(colour);
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return out;
    }
    static QByteArray svg() { return R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)"; }
    static QByteArray lottie() { return R"({"v":"5.7.0","fr":30,"ip":0,"op":30,"w":64,"h":64,"layers":[]})"; }
    model::CustomSticker sticker(const QString &id, const QString &pack, const QString &glyph = QStringLiteral("🙂"))
    {
        model::CustomSticker s;
        s.id = id;
        s.format = QStringLiteral("svg");
        s.data = QString::fromUtf8(svg());
        s.pack = pack;
        s.emoji = glyph;
        return s;
    }
    bool waitToast(const QString &text)
    {
        return QTest::qWaitFor([&] { return app->toast() == text; }, 5000);
    }
};
