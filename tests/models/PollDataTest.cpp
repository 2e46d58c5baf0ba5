/*
 * Checks how a stored poll takes in a newer copy of itself through applyUpdate, and how polls are
 * closed and written as JSON. The second argument of applyUpdate decides whose vote marks count:
 * with true the local marks stay, with false those of the copy are taken. In both modes options
 * are matched with their local texts, and an invisible label never displaces a readable text that
 * is already there. A poll once closed ignores the counts of a copy that still shows it open.
 */
#include "models/PollData.h"

#include <gtest/gtest.h>

using model::Json;
using model::PollData;
using model::PollOption;

namespace {

// Three word joiners, which draw nothing on screen. The string is not empty, so only a check of
// its characters can tell it from a real text.
const QString kLabel = QString(3, QChar(0x2060));

// Takes me before votes, while PollOption is filled with votes first, so that callers can leave
// the count out. The id goes through Latin-1 and must stay within it.
PollOption option(const char *id, const QString &text, bool me = false, qint64 votes = 0)
{
    return PollOption{QString::fromLatin1(id), text, votes, me, {}};
}

// The state before an update: the user chose option 1, and the settings hold values other than
// false, 0 or empty, so that an update which wrongly overwrites them shows up. The correct answer
// is option 2, not the one chosen.
PollData localPoll()
{
    PollData poll;
    poll.question = QStringLiteral("Куда идём?");
    poll.options = {option("1", QStringLiteral("Кино"), true, 1), option("2", QStringLiteral("Парк"))};
    poll.iVoted = true;
    poll.multiple = true;
    poll.quiz = true;
    poll.correctId = QStringLiteral("2");
    poll.closesAt = 99;
    return poll;
}

} // namespace

// Feeds a copy whose texts are all labels and whose marks contradict the local ones, then checks
// field by field which side wins.
TEST(PollData, RemoteUpdateKeepsOwnMarksAndReadableTexts)
{
    PollData poll = localPoll();
    PollData update;
    update.question = kLabel;
    // Option 1 arrives unmarked and option 2 marked, the reverse of the local state. Option 3 has
    // no local counterpart, so its label is the only text there is.
    update.options = {option("1", kLabel, false, 1), option("2", kLabel, true, 3), option("3", kLabel)};
    update.totalVoters = 4;
    update.closed = true;
    update.allowAdd = true;
    // This false must not win: option 1 keeps its local mark, so the poll still counts as voted
    // in.
    update.iVoted = false;
    update.multiple = false;
    update.closesAt = 0;

    poll.applyUpdate(update, true);
    EXPECT_EQ(poll.question, QStringLiteral("Куда идём?"));
    ASSERT_EQ(poll.options.size(), 3);
    EXPECT_EQ(poll.options[0].text, QStringLiteral("Кино"));
    EXPECT_TRUE(poll.options[0].me); // our mark survives the server's copy
    EXPECT_EQ(poll.options[1].text, QStringLiteral("Парк"));
    EXPECT_FALSE(poll.options[1].me); // the stream cannot tell us we chose it
    EXPECT_EQ(poll.options[1].votes, 3);
    EXPECT_EQ(poll.options[2].text, kLabel); // a new id has nothing to fall back on
    EXPECT_TRUE(poll.iVoted);
    EXPECT_TRUE(poll.closed);
    EXPECT_TRUE(poll.allowAdd);
    EXPECT_EQ(poll.totalVoters, 4);
    // Settings the server does not resend stay as they were.
    EXPECT_TRUE(poll.multiple);
    EXPECT_TRUE(poll.quiz);
    EXPECT_EQ(poll.correctId, QStringLiteral("2"));
    EXPECT_EQ(poll.closesAt, 99);
}

// Both sides start with iVoted true, yet no local option is marked. The result has to be false,
// which shows that the flag is worked out from the surviving marks and not copied from either
// side.
TEST(PollData, RemoteUpdateRecomputesIVotedFromLocalMarks)
{
    PollData poll = localPoll();
    poll.options[0].me = false;
    PollData update;
    update.options = {option("1", QStringLiteral("Кино")), option("2", QStringLiteral("Парк"), true)};
    update.iVoted = true;
    poll.applyUpdate(update, true);
    EXPECT_FALSE(poll.options[1].me);
    EXPECT_FALSE(poll.iVoted);
}

TEST(PollData, OwnAnswerTakesServerMarksAndReadableTextsOverLabels)
{
    PollData poll = localPoll();
    poll.question = kLabel;
    // Here the label is on the local side, so the readable text of the update has to replace it.
    poll.options[1].text = kLabel;
    PollData update;
    update.question = QStringLiteral("Readable");
    // An empty string is not a label, so it replaces the local text of option 1, where a label
    // would have left it alone.
    update.options = {option("1", QString(), false), option("2", QStringLiteral("Парк"), true)};
    update.iVoted = true;
    poll.applyUpdate(update, false);
    EXPECT_EQ(poll.question, QStringLiteral("Readable"));
    EXPECT_TRUE(poll.options[0].text.isEmpty()); // an empty new text is kept, not restored
    EXPECT_FALSE(poll.options[0].me);
    EXPECT_EQ(poll.options[1].text, QStringLiteral("Парк"));
    EXPECT_TRUE(poll.options[1].me);
    EXPECT_TRUE(poll.iVoted);

    PollData empty;
    PollData labelled;
    labelled.question = kLabel;
    empty.applyUpdate(labelled, true);
    EXPECT_TRUE(empty.question.isEmpty()); // a label never replaces a local question, even an empty one
}

// Closing is final, so a copy that shows the poll open is one taken before it closed: the vote answer or stream
// event that the close overtook. It must not reopen the poll nor bring back the counts of before.
TEST(PollData, ALateOpenCopyNeverReopensAClosedPoll)
{
    // Copies differ only in the closed flag and in the votes of option 1, which totalVoters
    // repeats. One number therefore tells which copy the counts came from.
    const auto copy = [](bool closed, qint64 votes) {
        PollData c;
        c.question = QStringLiteral("Куда идём?");
        c.options = {option("1", QStringLiteral("Кино"), false, votes), option("2", QStringLiteral("Парк"))};
        c.totalVoters = votes;
        c.closed = closed;
        return c;
    };
    struct Case
    {
        bool closedBefore;
        bool closedCopy;
        bool remote;
        bool closedAfter;
        qint64 votesAfter;
    };
    // The poll starts with 2 votes and the copy brings 5. A closed poll given an open copy keeps 2
    // in both modes, while a closed copy still delivers its 5, whether the poll was open or closed
    // before. The last row is the ordinary update of an open poll.
    for (const Case &c : {Case{true, false, true, true, 2}, Case{true, false, false, true, 2},
             Case{true, true, true, true, 5}, Case{false, true, false, true, 5}, Case{false, false, true, false, 5}}) {
        PollData poll = copy(c.closedBefore, 2);
        poll.applyUpdate(copy(c.closedCopy, 5), c.remote);
        EXPECT_EQ(poll.closed, c.closedAfter) << c.closedBefore << c.closedCopy << c.remote;
        EXPECT_EQ(poll.totalVoters, c.votesAfter) << c.closedBefore << c.closedCopy << c.remote;
        EXPECT_EQ(poll.options[0].votes, c.votesAfter) << c.closedBefore << c.closedCopy << c.remote;
    }
}

TEST(PollData, WireLabelsAndClosing)
{
    EXPECT_FALSE(PollData::isE2eeWireLabel({}));
    EXPECT_TRUE(PollData::isE2eeWireLabel(QString(QChar(0x200B))));
    EXPECT_TRUE(PollData::isE2eeWireLabel(QString(QChar(0x200B)) + QChar(0x2060)));
    // A single visible character is enough to make the text a real one.
    EXPECT_FALSE(PollData::isE2eeWireLabel(QString(QChar(0x200B)) + QLatin1Char('a')));

    PollData poll;
    EXPECT_FALSE(poll.isClosedAt(1000));
    // A closing time of 999 has passed at 1000 but not at 998, with the closed flag still unset.
    // Before it was set, the same moment of 1000 left the poll open.
    poll.closesAt = 999;
    EXPECT_TRUE(poll.isClosedAt(1000));
    EXPECT_FALSE(poll.isClosedAt(998));
    // With the time cleared, only the flag can close the poll.
    poll.closesAt = 0;
    poll.closed = true;
    EXPECT_TRUE(poll.isClosed());
}

TEST(PollData, JsonKeysAndRoundTrip)
{
    PollData bare;
    // The text is compared as a whole, so key order counts. Question and options are written even
    // when empty, and the other keys are left out while they hold their defaults.
    EXPECT_EQ(bare.toJson().dump(), R"({"question":"","options":[]})");
    PollData poll = localPoll();
    // Together with the values from localPoll this turns on the optional keys, so the round trip
    // covers them as well.
    poll.showWhoVoted = poll.allowAdd = poll.allowRevote = poll.shuffle = poll.closed = true;
    poll.totalVoters = 2;
    poll.options[0].voterNames = {QStringLiteral("Анна")};
    const std::optional<PollData> back = PollData::fromJson(Json::parse(poll.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, poll);
    // A fractional time is cut to 5, not rounded to 6. Missing question and options do not cause a
    // refusal.
    EXPECT_EQ(PollData::fromJson(Json::parse(R"({"closes_at": 5.9})"))->closesAt, 5);
    // One option that is not an object makes the whole poll fail; it is not skipped.
    EXPECT_FALSE(PollData::fromJson(Json::parse(R"({"options": [1]})")));
}
