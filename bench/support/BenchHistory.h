#pragma once

// The long chat histories the window benchmarks scroll, open menus on and restyle.

#include "state/stores/HistoryMerge.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace benchfig {

struct Sender
{
    QString name;
    QString id;
};

struct HistoryShape
{
    std::function<QString(int)> text; // the i-th message's text
    std::vector<Sender> senders; // an incoming message i comes from senders[i % size]
    int reactEvery = 0; // every n-th message has a 👍 of two, the even ones with the user's own
    int replyEvery = 0; // every n-th message quotes Vera's greeting
};

// `count` messages ten minutes apart up to `now`; every third one, from the first, is the user's own.
inline state::MessageList history(int count, qint64 now, const HistoryShape &shape)
{
    state::MessageList list;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("m%1").arg(i);
        m->seq = i + 1;
        m->out = i % 3 == 0;
        m->text = shape.text(i);
        if (!m->out && !shape.senders.empty()) {
            const Sender &from = shape.senders[size_t(i) % shape.senders.size()];
            m->sender = from.name;
            m->senderId = from.id;
        }
        m->timeUnix = now - qint64(count - i) * 600;
        if (shape.reactEvery > 0 && i % shape.reactEvery == 0)
            m->reacts = {model::Reaction{QStringLiteral("👍"), 2, i % 2 == 0, {}}};
        if (shape.replyEvery > 0 && i % shape.replyEvery == 0)
            m->reply = model::ReplyQuote{
                QStringLiteral("Вера Петрова"), QStringLiteral("Привет! Как дела?"), QStringLiteral("m1")};
        list.push_back(std::move(m));
    }
    return list;
}

} // namespace benchfig
