#pragma once

#include "models/MediaFile.h"
#include "models/Message.h"
#include "state/stores/HistoryMerge.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace conversation {

// The rows of a message list, oldest first: a day row before the first message of every day.
struct ChatListRow
{
    enum class Kind { Day, Message };
    Kind kind = Kind::Message;
    QString day; // day rows
    int index = -1; // message rows: position in the list the rows were built from
    bool groupStart = false;
    bool groupEnd = false;

    bool isDay() const { return kind == Kind::Day; }
    bool operator==(const ChatListRow &) const = default;
};

struct CalendarDayInfo
{
    int count = 0;
    std::optional<model::MediaFile> thumb;
};

// A day key ("2024-03-07") back as a date; invalid when the text is not one.
QDate parseDayKey(const QString &key);
QString fmtDay(const QDate &date);

// The day of every message, in order. A message's own day counts only when it parses; one without takes the day
// of the message before it, leading ones the first known day, and a list without any the fallback.
QStringList effectiveDates(const state::MessageList &messages, const QString &fallback);
QStringList effectiveDates(const QStringList &ownDays, const QString &fallback);
std::vector<ChatListRow> buildDayRows(const state::MessageList &messages, const QString &today);
std::optional<int> separatorRowIndex(const std::vector<ChatListRow> &rows, const QString &day);
// List index counted from the newest row (0) of the n-th newest incoming message.
int unreadOpenIndex(const state::MessageList &messages, const std::vector<ChatListRow> &rows, int n);

QString dayLabel(const QString &day, const QString &today);
QString sentWhenLabel(const model::Message &message, const QString &today);
QString monthLabel(int year, int month);
// The translated nominative name of a month (1 to 12); empty outside.
QString monthName(int month);
QStringList expandDayRange(const QString &a, const QString &b);
std::vector<std::pair<QString, CalendarDayInfo>> calendarDays(const state::MessageList &messages, const QString &today);

} // namespace conversation
