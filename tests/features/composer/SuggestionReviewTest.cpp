// The label colour of the post suggestion dialogs' accent buttons follows the accent's luminance.
#include "features/composer/SuggestionReviewModel.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

TEST(SuggestionButtons, LabelIsDarkOnLightAccentsAndWhiteOnDarkOnes)
{
    const QColor dark(17, 17, 24);
    const QColor white(Qt::white);
    struct Case
    {
        const char *accent;
        QColor label;
    };
    const Case cases[] = {
        {"#FFFFFF", dark}, {"#FFD93D", dark}, // yellow, luminance about 0.71
        {"#7C5CFF", white}, // the default violet
        {"#2AABEE", white}, // luminance about 0.36
        {"#000000", white}, {"#BABABA", white}, // grey just under 0.55 (0.49)
        {"#CCCCCC", dark}, // and over it (0.60)
    };
    for (const Case &c : cases)
        EXPECT_EQ(composer::SuggestionReviewModel::labelOn(QColor(QString::fromLatin1(c.accent))), c.label) << c.accent;
}
