#pragma once

// The sign-in frame (or a scene around it) made in a window of the given size, on an idle backend, its
// loading pause already over.
#include "FakeChallengeBackend.h"
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace authtest {

struct SignInWindow
{
    // qml: a scene of its own; empty for the frame alone.
    void open(QSize size, const QByteArray &qml = {})
    {
        common::AppEnv::of(&engine)->setAppState(&appState);
        widgets::ViewEnv::of(&engine)->setReduceMotion(true);
        session = auth::SignInSession::of(&engine);
        session->setClock(&clock);
        session->setBackend(&backend);
        QQmlComponent component(&engine);
        if (qml.isEmpty())
            component.loadUrl(QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/AuthSignIn.qml")));
        else
            component.setData(qml, QUrl(QStringLiteral("qrc:/sign-in-test.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        clock.advance(auth::AuthSignInState::kLoadingMs);
        QCoreApplication::processEvents();
    }

    void resize(QSize size)
    {
        window.resize(size);
        root->setSize(size);
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    util::ManualClock clock;
    FakeChallengeBackend backend;
    auth::SignInSession *session = nullptr;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace authtest
