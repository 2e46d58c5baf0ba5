#pragma once

// A view of the calls module shown alone in a window of its own, failing the test on any QML warning.
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <memory>

class ViewWindow
{
public:
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

    ~ViewWindow() { close(); }
    void close()
    {
        view.reset();
        window.reset();
    }
    void expectNoWarnings() { EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString(); }

    QQuickItem *show(const QByteArray &qml, const QVariantMap &props, QSize size)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Zelmor.Features.Calls\n" + qml, QUrl());
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(props)));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        if (!view)
            return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        view->setParentItem(window->contentItem());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return view.get();
    }
    QQuickItem *item(const QString &name) const { return findItem(view.get(), name); }
    QPoint at(QQuickItem *item, QPointF local) const { return item->mapToScene(local).toPoint(); }
    QPoint centre(QQuickItem *item) const { return at(item, {item->width() / 2, item->height() / 2}); }
    // Where a hand would click: on the view as laid out, after the layouts the last change asked for.
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        EXPECT_TRUE(QQuickTest::qWaitForPolish(window.get()));
        QTest::mouseClick(window.get(), button, {}, centre(item));
    }
    // One notch of the wheel; `down` turns it towards the user.
    void wheel(QPoint pos, bool down)
    {
        QWheelEvent event(pos, window->mapToGlobal(pos), {}, QPoint(0, down ? -120 : 120), Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }
};
