/*
 * Fills an app state with fixed people, chats and messages, so screens can be drawn with no
 * service behind them. galleryState makes the state over an account and a clock of its own,
 * seedChats gives it a chat list, and seedConversation opens one chat of that list and puts
 * messages and an unsent reply into it. Chats and messages are tied together by literal ids, so a
 * changed id has to be changed in each place that uses it.
 */
#include "GalleryChats.h"

#include "GalleryLanguage.h"
#include <QDateTime>

#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"

#include <QDate>

namespace gallery {

// The list is set first, because archiving and typing then refer to its chats by id.
void seedChats(state::AppState &app)
{
    struct Row
    {
        const char *id, *name, *initials, *prev, *time, *draft;
        int unread;
        bool pin, mute, group;
        // The fields with defaults come last, so a row can stop early; a row with a status has to
        // spell out the two flags before it.
        bool archived = false;
        bool verified = false;
        const char *status = "";
    };
    const Row rows[] = {
        {"dm_1001_1001", "Избранное", "", "Список покупок", "12:40", "", 0, true, false, false},
        {"dm_1001_1002", "Борис Иванов", "БИ", "Созвонимся вечером?", "12:31", "", 2, true, false, false, false, false,
            "🔥"},
        {"g_team", "Команда дизайна", "КД", "Макеты **готовы**, см. `v2`", "11:58", "", 14, false, true, true},
        {"dm_1001_1003", "Вера Петрова", "ВП", "Спасибо!", "10:02", "Завтра в 10\nу входа", 0, false, false, false},
        {"g_news", "Новости клуба", "НК", "Встреча в субботу", "вчера", "", 1, false, false, true, false, true},
        {"dm_1001_1004", "Глеб Орлов", "ГО", "Регистр 0x1F, экран 2x3", "пн", "", 0, false, false, false},
        {"g_old", "Выпуск 2019", "В1", "Фото со встречи", "12.11", "", 3, false, true, true, true},
        {"dm_1001_1005", "Дина Лебедева", "ДЛ", "До связи", "02.10", "", 0, false, false, false, true},
    };
    std::vector<model::Chat> chats;
    // Each row is stamped one second older than the one above: the first gets 1'765'700'000, the
    // eighth 1'765'699'993. Sorting by time thus keeps the table's order, whatever the `time`
    // texts say.
    qint64 t = 1'765'700'000;
    for (const Row &r : rows) {
        model::Chat c;
        c.id = QString::fromUtf8(r.id);
        c.name = QString::fromUtf8(r.name);
        c.txt = QString::fromUtf8(r.initials);
        c.av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
        c.prev = QString::fromUtf8(r.prev);
        c.time = QString::fromUtf8(r.time);
        c.timeUnix = t--;
        c.draft = QString::fromUtf8(r.draft);
        c.unread = r.unread;
        c.pin = r.pin;
        c.mute = r.mute;
        c.group = r.group;
        // An unread count of 2 doubles as the online mark, and one row has it. Giving another row
        // 2 unread messages would put that person online too.
        c.online = r.unread == 2;
        c.saved = c.id == QStringLiteral("dm_1001_1001");
        c.verified = r.verified;
        c.emojiStatus = QString::fromUtf8(r.status);
        if (r.group) { // the service counts the members of groups; the header reads them from here
            c.memberCount = c.id == QStringLiteral("g_news") ? 1248 : (c.id == QStringLiteral("g_team") ? 12 : 27);
            c.onlineCount = c.id == QStringLiteral("g_team") ? 3 : 0;
        }
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    for (const Row &r : rows)
        if (r.archived)
            app.chatList()->archiveChat(QString::fromUtf8(r.id));
    // Cleared after the archiving calls, so a toast they may raise does not end up in the picture.
    app.clearToast();
    app.live()->onRemoteTyping(QStringLiteral("g_news"), QStringLiteral("Глеб"), QStringLiteral("1004"), QString());
}

void seedConversation(state::AppState &app)
{
    const QString chatId = QStringLiteral("dm_1001_1002");
    app.nav()->openChat(chatId, false);
    struct Line
    {
        // Days are counted back from today, so the conversation spans the same distances whenever
        // the gallery runs.
        int dayAgo;
        const char *time;
        bool out;
        const char *text;
    };
    const Line lines[] = {
        {9, "18:02", false, "Привет! Ты уже видел новые макеты?"},
        {9, "18:05", true, "Да, посмотрел утром. Очень аккуратно вышло"},
        {9, "18:06", true, "Только отступы в шапке я бы сделал чуть больше"},
        {1, "09:14", false, "Поправил отступы, глянь, когда будет минутка"},
        {1, "09:15", false, "И ещё добавил тёмную тему для экрана настроек"},
        {1, "21:40", true, "Супер, завтра посмотрю"},
        {0, "12:20", false, "Доброе утро!"},
        {0, "12:31", false, "Созвонимся вечером? Хочу обсудить план на неделю"},
    };
    const QDate today = QDate::currentDate();
    state::MessageList list;
    int seq = 1;
    for (const Line &l : lines) {
        auto m = std::make_shared<model::Message>();
        // Ids and sequence numbers rise together, g1 with 1 up to g8 with 8. The reply set below
        // quotes g8, so a line added at the end moves the newest message away from it.
        m->id = QStringLiteral("g%1").arg(seq);
        m->seq = seq++;
        m->out = l.out;
        m->text = QString::fromUtf8(l.text);
        m->time = QString::fromUtf8(l.time);
        const QDate day = today.addDays(-l.dayAgo);
        // Month and day are padded to two digits: 5 March 2026 becomes 2026-03-05.
        m->date = QStringLiteral("%1-%2-%3")
                      .arg(day.year())
                      .arg(day.month(), 2, 10, QLatin1Char('0'))
                      .arg(day.day(), 2, 10, QLatin1Char('0'));
        m->sender = l.out ? QStringLiteral("Алиса Смирнова") : QStringLiteral("Борис Иванов");
        list.push_back(m);
    }
    // The chat was opened before it had these messages, so showActive follows the new list.
    app.history()->setList(chatId, list);
    app.history()->showActive();
    app.composer()->setReplyTo(model::ReplyQuote{
        QStringLiteral("Борис Иванов"), QStringLiteral("Созвонимся вечером? Хочу обсудить план на неделю"), "g8"});
    app.composer()->setDraft(QStringLiteral("Да, давай в семь"));
}

namespace {

// A signed-in account for the screens that show the user.
class GalleryAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("1001"); }
    QString userName() const override { return QStringLiteral("Алиса Смирнова"); }
    qint64 writeUntilMs() const override { return 0; }
};

// Its time stands at noon of the day the gallery runs, while its delays run on real time: every run of a gallery
// (the two renderers' runs that are compared) shows the same message times.
class GalleryClock : public util::Clock
{
public:
    qint64 nowMs() const override { return m_noon; }
    util::TimerHandle after(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        // Delays go to the system clock: measured against a time that stands still, they would not
        // run out.
        return util::Clock::system().after(ms, context, std::move(fn));
    }

private:
    // Worked out once, when the clock is made, so a run that passes midnight keeps its day.
    qint64 m_noon = QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch();
};

} // namespace

std::unique_ptr<state::AppState> galleryState()
{
    // The ports take bare pointers and the returned state outlives this call, so account and clock
    // are static. States made by repeated calls share them.
    static GalleryAccount account;
    static GalleryClock clock;
    state::AppState::Ports ports;
    ports.account = &account;
    ports.clock = &clock;
    auto app = std::make_unique<state::AppState>(ports);
    gallery::useEnglish(app.get());
    return app;
}

} // namespace gallery
