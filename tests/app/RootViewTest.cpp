// The root view loads from the application's QML module in a window of the main window's size.
#include "app/AppInfo.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)

TEST(RootView, LoadsInTheMainWindow)
{
    QQuickView view;
    view.setTitle(app::MainWindowInfo::title());
    view.setMinimumSize(app::MainWindowInfo::minimumSize);
    view.resize(app::MainWindowInfo::size);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(app::rootViewUrl()));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.title(), QStringLiteral("Zelmor Chat"));
    EXPECT_EQ(view.rootObject()->width(), 1180);
    EXPECT_EQ(view.rootObject()->height(), 760);
    EXPECT_EQ(view.minimumSize(), QSize(940, 620));
}
