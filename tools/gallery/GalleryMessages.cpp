/*
 * Puts hand-written messages into the design team's chat and shows them in a running view.
 * showMessages covers text and what hangs on it (markup, reactions, a reply, link cards, a poll),
 * while showSpecialMessages covers messages drawn from something other than text. Both build a
 * list from a table of lines, adjust single entries by index, open the chat and then set the list.
 * selectAcrossRows works on rows the view has already made from showMessages, as it looks for m6
 * and m9.
 */
#include "GalleryMessages.h"

#include <QCoreApplication>

#include "features/conversation/LinkPreviews.h"
#include "state/AppState.h"
#include "util/InviteLinks.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>
#include <cstdio>

namespace gallery {

namespace {

// Sender fields are left empty for the user's own lines, since make does not read them there.
struct Line
{
    const char *id;
    bool out;
    const char *sender;
    const char *senderId;
    const char *text;
    int minutesAgo;
};

model::Message make(const Line &l, qint64 now, qint64 seq)
{
    model::Message m;
    m.id = QString::fromLatin1(l.id);
    m.seq = seq;
    m.out = l.out;
    m.text = QString::fromUtf8(l.text);
    if (!l.out) {
        m.sender = QString::fromUtf8(l.sender);
        m.senderId = QString::fromLatin1(l.senderId);
    }
    m.timeUnix = now - qint64(l.minutesAgo) * 60;
    return m;
}

// A picture for the preview card, drawn here so the gallery needs no network.
QString previewPicture(const QString &folder)
{
    QImage image(640, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 320);
    g.setColorAt(0, QColor(0x5C, 0x8C, 0xFF));
    g.setColorAt(1, QColor(0xB0, 0x5C, 0xFF));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(470, 120), 150, 150);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawRoundedRect(QRectF(60, 190, 300, 70), 24, 24);
    // Painting has to end before the image is saved.
    p.end();
    const QString file = QDir(folder).filePath(QStringLiteral(".gallery-preview.png"));
    image.save(file);
    return file;
}

} // namespace

void showMessages(state::AppState &app, QQuickView &view, const QString &scratchFolder, bool top)
{
    const QString chatId = QStringLiteral("g_team");
    const qint64 now = app.nowUnix();
    // The same host goes into the invitation's text and into the stored preview's address below;
    // the card is looked up by link, so the two must agree.
    const QString host = util::talvikLinkHost();
    // The table keeps a bare pointer into these bytes, so they need a name that lives as long as
    // `lines`.
    const QByteArray invite = QStringLiteral("Заходите в наш клуб: https://%1/club_design").arg(host).toUtf8();
    const Line lines[] = {
        {"m1", false, "Вера Петрова", "1003",
            "Привет! Макеты в **Figma** готовы, финальный вариант — ||синяя кнопка|| 😉", 42},
        {"m2", false, "Вера Петрова", "1003", "Посмотрите раздел #дизайн, там же `Button.primary`", 41},
        {"m3", false, "Борис Иванов", "1002", "@alisa глянь, пожалуйста, *до вечера* ~~завтра~~, __обязательно__", 35},
        {"m4", true, "", "", "Отлично, гляну вечером", 30},
        {"m5", true, "", "", "Вот статья про стекло: https://zelmor.dev/blog/glass", 29},
        {"m6", false, "Новости клуба", "1009", "Встреча в субботу в 12:00, [регистрация](club.example/reg)", 20},
        {"m7", false, "Глеб Орлов", "1004", invite.constData(), 12},
        {"m8", false, "Глеб Орлов", "1004", "", 11},
        {"m9", true, "", "", "Ок 👌", 2},
    };
    state::MessageList list;
    // Raised before use, so m1 gets 101 and m9 gets 109. The read mark below counts on these
    // numbers.
    qint64 seq = 100;
    for (const Line &l : lines)
        list.push_back(std::make_shared<model::Message>(make(l, now, ++seq)));
    // Entries are reached by position, index 0 being m1. A line inserted into the table shifts all
    // that follow, and the indexes below must move with it.
    list[0]->reacts
        = {model::Reaction{QStringLiteral("👍"), 3, true, {}}, model::Reaction{QStringLiteral("🔥"), 1, false, {}}};
    list[3]->reply = model::ReplyQuote{
        QStringLiteral("Вера Петрова"), QStringLiteral("Макеты в Figma готовы, ||синяя||"), QStringLiteral("m1")};
    list[5]->forwarded = model::ForwardInfo{QStringLiteral("Новости клуба"), QStringLiteral("g_news")};
    // A forwarded message has two names: the origin sits in `forwarded`, so the sender taken from
    // the table is replaced by the person who passed it on.
    list[5]->sender = QStringLiteral("Борис Иванов");
    list[5]->senderId = QStringLiteral("1002");
    list[5]->reacts = {model::Reaction{QStringLiteral("❤️"), 2, false, {}}};
    model::PollData poll;
    poll.question = QStringLiteral("Куда пойдём в субботу?");
    list[7]->poll = poll;
    // `text` is optional; reset leaves the poll with no text at all rather than an empty one.
    list[7]->text.reset();
    list[8]->edited = true;
    list[2]->translationShown = true;
    list[2]->translation = QStringLiteral("@alisa take a look, please, before the evening");
    list[2]->translationLang = QStringLiteral("ru");

    // The preview store is fetched through the view's engine, so it is the one this view's pages
    // use.
    auto *previews = conversation::LinkPreviews::of(view.engine());
    const QString picture = previewPicture(scratchFolder);
    // Whatever address is asked for, the answer is the locally drawn file. The path is captured by
    // value because the resolver stays in use after this function returns.
    previews->setResolver([picture](const QString &) { return QUrl::fromLocalFile(picture).toString(); });
    model::LinkPreview glass;
    glass.url = QStringLiteral("https://zelmor.dev/blog/glass");
    glass.siteName = QStringLiteral("Zelmor Blog");
    glass.title = QStringLiteral("Жидкое стекло в интерфейсе");
    glass.description = QStringLiteral("Как мы рисуем прозрачные панели без потери скорости на любой видеокарте.");
    glass.imageUrl = QStringLiteral("/media/glass.png");
    previews->store(glass.url, glass);
    model::LinkPreview club;
    club.url = QStringLiteral("https://%1/club_design").arg(host);
    club.kind = QStringLiteral("talvik");
    club.slug = QStringLiteral("club_design");
    club.title = QStringLiteral("Клуб дизайна");
    club.description = QStringLiteral("Группа · 1 248 участников");
    club.imageUrl = QStringLiteral("https://elsewhere.example/x.png"); // not the service's own: no picture
    previews->store(club.url, club);

    // Read up to its end, so it opens at its newest rows.
    app.chatList()->modify(chatId, [](model::Chat &c) {
        // Of the user's own messages, m4 and m5 (104 and 105) lie within the peer's read mark and
        // m9 (109) beyond it, so both read states are shown.
        c.peerReadSeq = 105;
        c.unread = 0;
    });
    app.nav()->openChat(chatId);
    app.history()->setList(chatId, list);

    // The real conversation panel shows them; the oldest rows are a scroll to its top away.
    if (!top)
        return;
    // The list has to exist in the scene before it can be found and scrolled.
    QCoreApplication::processEvents();
    QQuickItem *listView
        = view.rootObject() ? view.rootObject()->findChild<QQuickItem *>(QStringLiteral("messageList")) : nullptr;
    if (!listView) {
        std::printf("no message list to scroll\n");
        return;
    }
    // Called by name, as the method belongs to the QML list view and QQuickItem does not declare
    // it.
    QMetaObject::invokeMethod(listView, "positionViewAtBeginning");
}

void showSpecialMessages(state::AppState &app)
{
    const QString chatId = QStringLiteral("g_team");
    const qint64 now = app.nowUnix();
    const Line lines[] = {
        {"s1", false, "Глеб Орлов", "1004", "", 50},
        {"s2", false, "Борис Иванов", "1002", "", 44},
        {"s3", true, "", "", "", 40},
        {"s4", false, "Вера Петрова", "1003", "", 33},
        {"s5", false, "Вера Петрова", "1003", "", 30},
        {"s6", true, "", "", "", 21},
        {"s7", false, "Борис Иванов", "1002", "", 12},
        {"s8", false, "Глеб Орлов", "1004", "", 4},
    };
    state::MessageList list;
    qint64 seq = 200;
    for (const Line &l : lines)
        list.push_back(std::make_shared<model::Message>(make(l, now, ++seq)));
    // make turned the empty strings into empty texts; they are removed so that each message
    // consists of just what is set below.
    for (auto &m : list)
        m->text.reset();
    list[0]->photo = true;
    list[1]->gif = model::GifData{};
    list[1]->gif->e = QStringLiteral("🎉");
    list[1]->gif->bg = QStringLiteral("linear-gradient(135deg,#5C8CFF,#B05CFF)");
    // Overrides the table's flag after make has run, so the sender filled in from the table stays
    // on the message.
    list[1]->out = true;
    list[2]->sticker = QStringLiteral("tlk:nope");
    list[2]->out = true;
    list[3]->system = model::SystemEvent{QStringLiteral("join"), QStringLiteral("Глеб Орлов"), {}};
    list[4]->attach = model::AttachData{QStringLiteral("location"),
        QStringLiteral(
            "M12 21s-7-6.2-7-11.5A7 7 0 0 1 19 9.5C19 14.8 12 21 12 21ZM12 12a2.5 2.5 0 1 0 0-5 2.5 2.5 0 0 0 0 5Z"),
        QStringLiteral("Кофейня «Зерно»"), QStringLiteral("ул. Рубинштейна, 12"),
        QStringLiteral("linear-gradient(135deg,#FF9A5C,#FF5C8A)")};
    list[5]->call = model::CallLog{QStringLiteral("ended"), QStringLiteral("video"), 754, {}};
    list[6]->call = model::CallLog{QStringLiteral("missed"), QStringLiteral("audio"), 0, QStringLiteral("1002")};
    list[7]->system = model::SystemEvent{
        QStringLiteral("name_change"), QStringLiteral("Глеб Орлов"), QStringLiteral("Дизайн-клуб")};
    app.chatList()->modify(chatId, [](model::Chat &c) {
        // The own messages at 202 and 203 count as read and the one at 206 does not.
        c.peerReadSeq = 205;
        c.unread = 0;
    });
    app.nav()->openChat(chatId);
    app.history()->setList(chatId, list);
}

// Needs the rows of m6 and m9 to exist in the scene. If either is missing it prints a line and
// selects nothing.
void selectAcrossRows(QQuickView &view)
{
    QQuickItem *root = view.rootObject();
    auto *selection = root ? root->findChild<QQuickItem *>(QStringLiteral("messageSelection")) : nullptr;
    // Rows are found in the item tree: the list makes them without an object parent.
    const auto named = [](QQuickItem *top, const QString &name) {
        // Searches level by level, so the match nearest the top wins. A hidden item cannot match,
        // but its children are still searched.
        QList<QQuickItem *> todo{top};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item && item->isVisible() && item->objectName() == name)
                return item;
            if (item)
                todo << item->childItems();
        }
        // The cast gives this return the same type as the one in the loop, which the lambda's
        // deduced return type requires.
        return static_cast<QQuickItem *>(nullptr);
    };
    const auto textOf = [&](const char *id) -> QQuickItem * {
        // Looks for the row first and for the text inside it, since every row names its text item
        // alike.
        QQuickItem *row = selection ? named(selection, QStringLiteral("messageRow_") + QLatin1String(id)) : nullptr;
        return row ? named(row, QStringLiteral("messageText")) : nullptr;
    };
    // From the middle of the forwarded announcement, over the invitation and the poll, into the last reply.
    QQuickItem *from = textOf("m6");
    QQuickItem *to = textOf("m9");
    if (!selection || !from || !to) {
        std::printf("no message rows to select across\n");
        return;
    }
    // Each point is given in its own text's coordinates and mapped into the selection item's, the
    // one system both share. The drag runs from 45% across m6 to 30% across m9, 8 pixels below the
    // top of each text.
    QMetaObject::invokeMethod(selection, "selectBetween",
        Q_ARG(QPointF, selection->mapFromItem(from, QPointF(from->width() * 0.45, 8))),
        Q_ARG(QPointF, selection->mapFromItem(to, QPointF(to->width() * 0.3, 8))));
}

} // namespace gallery
