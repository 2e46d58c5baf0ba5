#pragma once

// The open chat as the conversation view shows it: its message rows, scrolled to the newest. A window benchmark
// of something the user opens from a chat puts this under it, so the open is measured over a window that has
// drawn a conversation (its fonts, glyphs and the driver's shaders in use) rather than over an empty one.

#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/HistoryState.h"
#include "state/NavigationState.h"

#include "support/BenchHistory.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace benchfig {

// Opens a group chat of `count` text messages in `app`.
inline void openTextChat(state::AppState &app, int count = 300)
{
    model::Chat chat;
    chat.id = QStringLiteral("bench_conversation");
    chat.name = QStringLiteral("Команда");
    chat.group = true;
    chat.kind = QStringLiteral("group");
    app.chatList()->setChats({chat});
    app.nav()->openChat(chat.id, false);
    HistoryShape shape;
    shape.text = [](int i) { return QStringLiteral("Сообщение %1: встреча в пятницу, подробности позже 👍").arg(i); };
    shape.senders = {{QStringLiteral("Вера Петрова"), QStringLiteral("u3")}};
    shape.reactEvery = 7;
    app.history()->setList(chat.id, history(count, app.nowUnix(), shape));
}

// The open chat's message rows filling `parent`, newest at the bottom.
inline std::unique_ptr<QQuickItem> conversation(QQmlEngine &engine, QQuickItem *parent)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zelmor.Features.Common\nimport Zelmor.Features.Chat\n"
                      "ListView { anchors.fill: parent; clip: true; cacheBuffer: 400\n"
                      "  model: AppEnv.appState.history.model\n"
                      "  delegate: MessageRow { width: ListView.view.width }\n"
                      "  Component.onCompleted: positionViewAtEnd() }",
        QUrl(QStringLiteral("qrc:/bench/Conversation.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext())));
    if (!item)
        qFatal("conversation: %s", qPrintable(component.errorString()));
    item->setParentItem(parent);
    component.completeCreate();
    return item;
}

} // namespace benchfig
