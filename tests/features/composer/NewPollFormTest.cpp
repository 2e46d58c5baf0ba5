// The new poll dialog's form: validity, option ids over the filled options, the quiz mark through removals,
// quiz settings and the closing time.
#include "features/composer/NewPollForm.h"

#include <gtest/gtest.h>

namespace {

TEST(NewPollForm, ValidityAndOptionIds)
{
    composer::NewPollForm form;
    form.setQuestion(QStringLiteral("Куда?"));
    form.setOption(0, QStringLiteral("A"));
    EXPECT_FALSE(form.valid());
    EXPECT_FALSE(form.create(0));
    form.addOption();
    form.setOption(1, QStringLiteral("   "));
    form.setOption(2, QStringLiteral(" B "));
    ASSERT_TRUE(form.valid());
    const auto poll = form.create(1000);
    ASSERT_TRUE(poll);
    ASSERT_EQ(poll->options.size(), 2);
    EXPECT_EQ(poll->options[0].id, QStringLiteral("o1"));
    EXPECT_EQ(poll->options[1].id, QStringLiteral("o2"));
    EXPECT_EQ(poll->options[1].text, QStringLiteral("B"));
    EXPECT_EQ(poll->closesAt, 0);
    EXPECT_TRUE(poll->allowRevote);
    form.setQuestion(QStringLiteral("  "));
    EXPECT_FALSE(form.valid());

    // 2 to 12 options.
    composer::NewPollForm full;
    full.removeOption(0);
    EXPECT_EQ(full.options().size(), 2);
    for (int i = 0; i < 20; ++i)
        full.addOption();
    EXPECT_EQ(full.options().size(), 12);
    EXPECT_EQ(full.optionsLeft(), 0);
}

TEST(NewPollForm, QuizMarkFollowsItsOptionAndQuizSettingsAreOff)
{
    composer::NewPollForm form;
    form.setQuestion(QStringLiteral("2+2?"));
    form.addOption();
    form.setOption(0, QStringLiteral("3"));
    form.setOption(1, QStringLiteral("4"));
    form.setOption(2, QStringLiteral("5"));
    form.setMultiple(true);
    form.setAllowAdd(true);
    form.setQuiz(true);
    EXPECT_FALSE(form.valid()); // no mark
    form.setCorrectIndex(1);
    ASSERT_TRUE(form.valid());
    form.removeOption(0); // above the mark: the mark stays on "4"
    EXPECT_EQ(form.correctIndex(), 0);
    const auto poll = form.create(0);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->correctId, QStringLiteral("o1"));
    EXPECT_FALSE(poll->multiple);
    EXPECT_FALSE(poll->allowAdd);
    EXPECT_FALSE(poll->allowRevote);
    form.removeOption(0); // at two options nothing is removed
    EXPECT_EQ(form.correctIndex(), 0);
    form.addOption();
    form.removeOption(0); // the marked one: the mark goes
    EXPECT_EQ(form.correctIndex(), -1);
    form.setCorrectIndex(1);
    form.setOption(1, QString());
    EXPECT_FALSE(form.valid()); // the mark on an empty option
    form.setQuiz(false);
    EXPECT_EQ(form.correctIndex(), -1);
}

TEST(NewPollForm, ClosingTimeAndDurationLabels)
{
    composer::NewPollForm form;
    form.setQuestion(QStringLiteral("Q"));
    form.setOption(0, QStringLiteral("A"));
    form.setOption(1, QStringLiteral("B"));
    form.setDuration(5);
    EXPECT_EQ(form.create(1000)->closesAt, 0); // a chip alone does not limit
    form.setDuration(60);
    form.setTimeLimit(true);
    EXPECT_EQ(form.create(1000)->closesAt, 1000 + 3600000);
    for (const auto &[minutes, label] : {std::pair{5, "5 мин"}, {30, "30 мин"}, {60, "1 ч"}, {1440, "1 дн"}})
        EXPECT_EQ(composer::NewPollForm::durationLabel(minutes), QString::fromUtf8(label));
}

} // namespace
