/*
 * Stages the media screens of one group chat from data made up in memory. showMedia() picks a
 * branch by its text argument: some branches open a preview, menu or dialog through the media
 * state, the others build messages and pass them to showList(). That helper gives the messages
 * their order, ids, times and senders, opens the chat and puts the list into its history. Photos
 * carry real JPEG bytes painted here, while documents, music and the GIF have only a path and
 * stated sizes.
 */
#include "MediaGallery.h"

#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace gallery {

namespace {

// A small picture of a colour wash, as a picked photo would bring it.
QByteArray picture(int w, int h, int hue)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    // The remainder keeps the hue within the 0 to 359 that fromHsv() accepts: a wash that starts
    // at 330 ends at 20.
    g.setColorAt(0, QColor::fromHsv(hue % 360, 150, 240));
    g.setColorAt(1, QColor::fromHsv((hue + 50) % 360, 200, 170));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    // Both radii come from the width, so it is a circle. In a 400x300 picture it sits at (280,
    // 105) with radius 72.
    p.drawEllipse(QPointF(w * 0.7, h * 0.35), w * 0.18, w * 0.18);
    // The painter has to let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// Paints at a quarter of the stated size to stay quick: a 1600x1200 photo carries a 400x300 JPEG
// of the same proportions. `size` is the length of that small JPEG.
model::MediaFile photo(const QString &name, int w, int h, int hue)
{
    model::MediaFile f;
    f.name = name;
    f.bytes = picture(w / 4, h / 4, hue);
    f.size = f.bytes->size();
    f.isImage = true;
    f.mime = QStringLiteral("image/jpeg");
    f.kind = QStringLiteral("photo");
    f.w = w;
    f.h = h;
    return f;
}

// Has no bytes, only a path made from the name, so `size` is whatever the caller states.
model::MediaFile document(const QString &name, qint64 size, const QString &kind = QStringLiteral("file"))
{
    model::MediaFile f;
    f.name = name;
    f.size = size;
    f.kind = kind;
    f.url = QStringLiteral("/media/") + name;
    return f;
}

// Three fixed options. Their votes, 5 + 3 + 1, must add up to the 9 voters set below.
model::PollData poll(const QString &question, bool voted, bool closed, bool quiz)
{
    model::PollData p;
    p.question = question;
    const char *texts[] = {"Море", "Горы", "Город"};
    const int votes[] = {5, 3, 1};
    for (int i = 0; i < 3; ++i) {
        model::PollOption o;
        o.id = QStringLiteral("o%1").arg(i + 1);
        o.text = QString::fromUtf8(texts[i]);
        // Results stay at zero until the user has voted or the poll is closed.
        o.votes = voted || closed ? votes[i] : 0;
        o.me = voted && i == 0;
        p.options.push_back(o);
    }
    p.totalVoters = voted || closed ? 9 : 0;
    p.iVoted = voted;
    p.closed = closed;
    p.quiz = quiz;
    // The user's vote is on the first option, "o1", so a quiz already voted in shows a wrong
    // answer beside the right one.
    p.correctId = quiz ? QStringLiteral("o2") : QString();
    return p;
}

// Overwrites seq, id and time on each message, so callers fill in only the content and `out`.
void showList(state::AppState &app, const QString &chatId, const std::vector<model::Message> &messages)
{
    state::MessageList list;
    qint64 seq = 200;
    const qint64 now = app.nowUnix();
    for (model::Message m : messages) {
        m.seq = ++seq;
        m.id = QStringLiteral("media%1").arg(seq);
        // One second apart and in the past: the first message has seq 201 and lies 99 seconds
        // back. The times reach `now` at seq 300, the hundredth message.
        m.timeUnix = now - (300 - seq);
        if (!m.out) {
            m.sender = QStringLiteral("Вера Петрова");
            m.senderId = QStringLiteral("1003");
        }
        list.push_back(std::make_shared<model::Message>(std::move(m)));
    }
    app.nav()->openChat(chatId);
    app.history()->setList(chatId, list);
}

} // namespace

// Any value not matched by a branch ends in the last one, which shows the polls.
void showMedia(state::AppState &app, const QString &which)
{
    const QString chatId = QStringLiteral("g_team");
    auto *media = app.media();
    if (which == QLatin1String("preview")) {
        app.nav()->openChat(chatId);
        media->uploads()->openMediaPreview(
            {photo(QStringLiteral("beach.jpg"), 1600, 1200, 190), photo(QStringLiteral("sunset.jpg"), 1080, 1440, 20),
                photo(QStringLiteral("boat.jpg"), 1600, 900, 220), document(QStringLiteral("маршрут.pdf"), 482133)},
            false);
        media->uploads()->setPreviewCaption(QStringLiteral("Отпуск, день первый"));
    } else if (which == QLatin1String("attach")) {
        app.nav()->openChat(chatId);
        QList<model::MediaFile> recent;
        for (int i = 0; i < 6; ++i)
            recent << photo(QStringLiteral("recent%1.jpg").arg(i), 1200, 900, 40 * i);
        media->attach()->remember(recent);
        media->attach()->hover(true);
    } else if (which == QLatin1String("poll")) {
        app.nav()->openChat(chatId);
        media->polls()->openNewPoll();
    } else if (which.startsWith(QLatin1String("albums:"))) {
        std::vector<model::Message> messages;
        // Skips the seven characters of "albums:", so "albums:2,5" gives an album of two and one
        // of five. Text that is no number counts as 0 and gives a message without photos.
        for (const QString &count : which.mid(7).split(u',')) {
            const int n = count.toInt();
            model::Message m;
            // Even counts are the user's own messages, odd ones are incoming.
            m.out = n % 2 == 0;
            for (int i = 0; i < n; ++i) {
                // Mixes wide and tall photos: in an album of five, the second and the fifth are
                // wide.
                const bool wide = (i + n) % 3 == 0;
                m.media.push_back(
                    photo(QStringLiteral("p%1.jpg").arg(i), wide ? 1600 : 1000, wide ? 900 : 1300, 30 * i + n));
            }
            m.text = QStringLiteral("%1 фото").arg(n);
            messages.push_back(m);
        }
        showList(app, chatId, messages);
    } else if (which == QLatin1String("files")) {
        std::vector<model::Message> messages;
        model::Message files;
        files.media
            = {document(QStringLiteral("отчёт-2026.pdf"), 2'483'111), document(QStringLiteral("архив.zip"), 18'400)};
        messages.push_back(files);
        model::Message music;
        music.out = true;
        model::MediaFile track = document(QStringLiteral("Lakeside.mp3"), 4'200'000, QStringLiteral("audio"));
        // Written by hand, since there are no bytes from which a length could be read.
        track.dur = QStringLiteral("3:41");
        track.mime = QStringLiteral("audio/mpeg");
        music.media = {track};
        messages.push_back(music);
        model::Message gif;
        model::GifData g;
        g.id = QStringLiteral("gif_cat");
        g.url = QStringLiteral("/gifs/cat.gif");
        g.width = 480;
        g.height = 270;
        gif.gif = g;
        messages.push_back(gif);
        model::Message translated;
        translated.text = QStringLiteral("See you at the station at nine!");
        translated.translation = QStringLiteral("Увидимся на вокзале в девять!");
        // Both texts are kept in the message; this flag selects the translated view.
        translated.translationShown = true;
        messages.push_back(translated);
        showList(app, chatId, messages);
    } else {
        std::vector<model::Message> messages;
        for (const auto &[question, voted, closed, quiz] : {std::tuple{"Куда едем летом?", false, false, false},
                 std::tuple{"Где встречаемся?", true, false, false}, std::tuple{"Лучший месяц?", false, true, false},
                 std::tuple{"Самая высокая гора Европы?", true, false, true}}) {
            model::Message m;
            m.out = voted;
            m.poll = poll(QString::fromUtf8(question), voted, closed, quiz);
            messages.push_back(m);
        }
        showList(app, chatId, messages);
    }
}

} // namespace gallery
