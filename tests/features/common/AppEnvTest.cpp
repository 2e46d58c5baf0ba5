// The window's state reaches the view kit only through AppEnv: the toast and the language counter follow the
// state it holds, also across a change of state.
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <memory>

// Checks how an AppState held by AppEnv is passed on to ViewEnv, the object the widgets read. Two
// bare states are set on the environment in turn, and the toast and language counter must follow
// whichever is held and ignore the other. The last test reads the same values through QML
// bindings.
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

struct AppEnvTest : ::testing::Test
{
    // Has to be declared first: the two members after it are looked up through the engine in their
    // initialisers.
    QQmlEngine engine;
    common::AppEnv *env = common::AppEnv::of(&engine);
    widgets::ViewEnv *view = widgets::ViewEnv::of(&engine);
    state::AppState first{state::AppState::Ports{}};
    state::AppState second{state::AppState::Ports{}};
};

} // namespace

TEST_F(AppEnvTest, ToastFollowsTheStateItHolds)
{
    first.showToast(QStringLiteral("Скопировано"));
    EXPECT_FALSE(view->toastShown()); // no state yet
    // Taking on a state also brings over the toast it is already showing, not just later ones.
    env->setAppState(&first);
    EXPECT_EQ(view->toast(), QStringLiteral("Скопировано"));
    EXPECT_TRUE(view->toastShown());

    // Counting starts here, so the single signal expected below belongs to the second toast alone.
    QSignalSpy toast(view, &widgets::ViewEnv::toastChanged);
    first.showToast(QStringLiteral("Второй"));
    EXPECT_EQ(view->toast(), QStringLiteral("Второй"));
    EXPECT_EQ(toast.count(), 1);

    env->setAppState(&second); // its own toast (none), and the old state speaks no more
    EXPECT_FALSE(view->toastShown());
    first.showToast(QStringLiteral("Старое"));
    EXPECT_FALSE(view->toastShown());
    second.showToast(QStringLiteral("Новое"));
    EXPECT_EQ(view->toast(), QStringLiteral("Новое"));

    // Holding no state also means having no toast, although the second state's own is never
    // cleared here.
    env->setAppState(nullptr);
    EXPECT_FALSE(view->toastShown());
}

TEST_F(AppEnvTest, LanguageCounterMovesOnALanguageChangeAndOnAnotherState)
{
    env->setAppState(&first);
    // Both spies start after the first state is set, so that step is not in their counts.
    QSignalSpy locale(view, &widgets::ViewEnv::localeRevChanged);
    QSignalSpy states(env, &common::AppEnv::appStateChanged);
    const quint64 before = view->localeRev();
    first.bumpLocale();
    EXPECT_GT(view->localeRev(), before);
    env->setAppState(&first); // the same state: nothing moves
    EXPECT_EQ(states.count(), 0);
    env->setAppState(&second);
    EXPECT_EQ(states.count(), 1);
    // One step is the language change in the first state, the other the switch to the second.
    // Setting the same state again added none.
    EXPECT_EQ(locale.count(), 2);
    first.bumpLocale(); // not the window's state any more
    EXPECT_EQ(locale.count(), 2);
}

TEST_F(AppEnvTest, ViewsReadTheStateAndTheToastThroughTheSingletons)
{
    // Created before the component, so that warnings from loading it are collected as well.
    QmlWarnings warnings(engine);
    env->setAppState(&first);
    QQmlComponent component(&engine);
    // Both properties are bindings, so the checks below read them straight after each change, with
    // no turn of the event loop.
    component.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\n"
                      "Item { property bool hasState: AppEnv.appState !== null\n"
                      "       property string toast: ViewEnv.toastShown ? ViewEnv.toast : '' }",
        QUrl(QStringLiteral("qrc:/test/AppEnvView.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->property("hasState").toBool());
    first.showToast(QStringLiteral("Готово"));
    EXPECT_EQ(item->property("toast").toString(), QStringLiteral("Готово"));
    // Going back to null must re-evaluate both bindings without a QML warning, which the last line
    // checks.
    env->setAppState(nullptr);
    EXPECT_FALSE(item->property("hasState").toBool());
    EXPECT_TRUE(item->property("toast").toString().isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
