// The state layer's QML module: the session controller's type and status values reach QML.
#include "state/auth/AuthController.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Loads a small QML document that stores two AuthController status values in int properties. The
// macro links in the static plugin; without it the import could not be resolved.
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

TEST(StateModule, StatusValuesAreReadableFromQml)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Zelmor.State\nQtObject { property int signedIn: AuthController.SignedIn;"
                      " property int unknown: AuthController.Unknown }",
        QUrl());
    std::unique_ptr<QObject> object(component.create());
    // create() returns null when the document fails to load, so the reads below need this assert.
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("signedIn").toInt(), 4);
    EXPECT_EQ(object->property("unknown").toInt(), 0);
}
