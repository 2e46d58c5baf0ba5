#pragma once

#include "util/MdSeg.h"

#include <QList>
#include <QString>

namespace conversation {

// One piece of a rendered message text, in order; the pieces' texts joined are what the reader sees.
struct TextRun
{
    enum Kind { Plain, Code, Spoiler, Link, Invite, Mention, Hashtag };
    QString text;
    util::MdStyles styles;
    Kind kind = Plain;
    // Link: the address; Invite: the slug; Mention: the handle without "@"; Hashtag: the tag with "#".
    QString target;
    bool operator==(const TextRun &) const = default;
};

struct TextOptions
{
    bool mentions = true;
    bool hashtags = true;
    bool operator==(const TextOptions &) const = default;
};

// A recognised piece of a plain segment: [start, end) in UTF-16 code units.
struct TextRange
{
    int start = 0;
    int end = 0;
    TextRun::Kind kind = TextRun::Plain;
    QString target;
    bool operator==(const TextRange &) const = default;
};

// Invite links first, then mentions and hashtags that overlap nothing found before, sorted by start.
QList<TextRange> findRanges(const QString &plain, const TextOptions &options);
// The mark-up segments with invite links, mentions and hashtags recognised outside code and links.
QList<TextRun> buildRuns(const QString &text, const TextOptions &options);
// A mention that highlights but has no tap action.
bool broadcastMention(const QString &handle);

} // namespace conversation
