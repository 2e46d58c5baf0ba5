#pragma once

// The open chat as the conversation view shows it: its message rows, scrolled to the newest. A window benchmark
// of something the user opens from a chat puts this under it, so the open is measured over a window that has
// drawn a conversation (its fonts, glyphs and the driver's shaders in use) rather than over an empty one.

#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"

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

// A view of the chat feature made from `qml` as a child of `parent`.
inline std::unique_ptr<QQuickItem> chatView(QQmlEngine &engine, QQuickItem *parent, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zelmor.Features.Common\nimport Zelmor.Features.Conversation\n" + qml,
        QUrl(QStringLiteral("qrc:/bench/View.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext())));
    if (!item)
        qFatal("view: %s", qPrintable(component.errorString()));
    item->setParentItem(parent);
    component.completeCreate();
    return item;
}

// What every window of the app holds beside its views: the warm-up of its glyph caches.
inline std::unique_ptr<QQuickItem> glyphWarmup(QQmlEngine &engine, QQuickItem *parent)
{
    return chatView(engine, parent, "import Zelmor.Widgets\nGlyphWarmup {}");
}

// The open chat's message rows filling `parent`, newest at the bottom.
inline std::unique_ptr<QQuickItem> conversation(QQmlEngine &engine, QQuickItem *parent)
{
    return chatView(engine, parent,
        "ListView { anchors.fill: parent; clip: true; cacheBuffer: 400\n"
        "  model: AppEnv.appState.history.model\n"
        "  delegate: MessageRow { width: ListView.view.width }\n"
        "  Component.onCompleted: positionViewAtEnd() }");
}

// Chats for the sidebar beside the open one: names, previews and times as a day of use leaves them.
inline std::vector<model::Chat> sidebarChats(int count)
{
    static const char *const names[] = {"Команда дизайна", "Вера Петрова", "Новости клуба", "Глеб Орлов",
        "Дина Лебедева", "Выпуск 2019", "Евгений Соколов", "Zelmor Support"};
    std::vector<model::Chat> chats;
    for (int i = 0; i < count; ++i) {
        model::Chat c;
        c.id = QStringLiteral("side%1").arg(i);
        c.name = QString::fromUtf8(names[i % 8]);
        c.txt = c.name.left(2).toUpper();
        c.prev = QStringLiteral("Последнее сообщение %1: созвонимся завтра? OK, договорились").arg(i);
        c.timeUnix = 1'765'700'000 - i * 3600;
        c.unread = i % 4 == 0 ? i + 1 : 0;
        c.group = i % 3 == 0;
        chats.push_back(c);
    }
    return chats;
}

} // namespace benchfig
