// Mark-up toggling in a text field, the format shortcuts, the composer's key table and the input menu's place.
#include "features/composer/InputFormat.h"
#include "features/composer/ComposerModel.h"

#include <gtest/gtest.h>

using namespace composer;

namespace {

// "|" marks a caret, "[" and "]" a selection, in the text given and the text expected.
FieldText parse(QString marked)
{
    FieldText f;
    // A caret wins over brackets: when "|" is found, any "[" or "]" in the string stays as
    // ordinary text. Otherwise the string must hold both brackets.
    const int caret = int(marked.indexOf(QLatin1Char('|')));
    if (caret >= 0) {
        marked.remove(caret, 1);
        f.selStart = f.selEnd = caret;
    } else {
        f.selStart = int(marked.indexOf(QLatin1Char('[')));
        marked.remove(f.selStart, 1);
        // The search for "]" runs after "[" has been taken out, so both offsets refer to the
        // cleaned text. "say [**hello**] now" gives 4 and 13.
        f.selEnd = int(marked.indexOf(QLatin1Char(']')));
        marked.remove(f.selEnd, 1);
    }
    f.text = marked;
    return f;
}

// The inverse of parse(), so results compare as readable strings. Brackets belonging to the text
// look the same as marks: "[word]([url])" is the text "[word](url)" with "url" selected.
QString show(const FieldText &f)
{
    QString s = f.text;
    if (f.selStart == f.selEnd)
        return s.insert(f.selStart, QLatin1Char('|'));
    // The end mark goes in first, because inserting at the start would shift the end offset. For
    // "abcd" with 1 to 3 selected this gives "abc]d", then "a[bc]d".
    s.insert(f.selEnd, QLatin1Char(']'));
    return s.insert(f.selStart, QLatin1Char('['));
}

} // namespace

TEST(InputFormat, WrapSelectionToggles)
{
    struct Case
    {
        const char *before;
        const char *open;
        const char *close;
        const char *after;
    };
    // A caret inside a word acts on the whole word: in "say hel|lo now" it grows to 4..9, and
    // after wrapping the selection is 6..11. Markers already around or inside the selection are
    // removed instead. Selecting nothing but a pair of markers removes both and leaves a caret.
    const Case cases[] = {
        {"say hel|lo now", "**", "**", "say **[hello]** now"},
        {"say **hel|lo** now", "**", "**", "say [hello] now"},
        {"say [**hello**] now", "**", "**", "say [hello] now"},
        {"a | b", "**", "**", "a **|** b"},
        {"|", "**", "**", "**|**"},
        {"say *hel|lo* now", "**", "**", "say ***[hello]*** now"},
        {"say **hel|lo** now", "*", "*", "say *[hello]* now"},
        {"[word]", "[", "](url)", "[word]([url])"},
        {"при|вет-мир_2 x", "__", "__", "__[привет-мир_2]__ x"},
        {"😀|", "**", "**", "😀**|**"},
        {"[ab]", "~~", "~~", "~~[ab]~~"},
        {"[ab]", "`", "`", "`[ab]`"},
        {"x [****] y", "**", "**", "x | y"},
    };
    for (const auto &c : cases) {
        // Decoding from UTF-8 before parsing makes offsets count UTF-16 units, so the caret in
        // "😀|" is at 2.
        const FieldText out
            = wrapSelection(parse(QString::fromUtf8(c.before)), QString::fromUtf8(c.open), QString::fromUtf8(c.close));
        EXPECT_EQ(show(out), QString::fromUtf8(c.after)) << c.before << " " << c.open;
    }
    // A selection from outside the text is taken as a caret at its end.
    EXPECT_EQ(show(wrapSelection({QStringLiteral("ab "), -1, -1}, "**", "**")), QStringLiteral("ab **|**"));
    // Offsets 9 and 12 both come down to 2, the length of the text, and the empty pair lands after
    // "ab" instead of wrapping it.
    EXPECT_EQ(show(wrapSelection({QStringLiteral("ab"), 9, 12}, "**", "**")), QStringLiteral("ab**|**"));
}

TEST(InputFormat, WordCharactersPerCodeUnit)
{
    const QString text = QStringLiteral("aZ9-_жЁ ,😀ԯ");
    // One entry per UTF-16 unit: the emoji takes units 9 and 10, both false, which puts the last
    // letter at 11.
    const bool expected[] = {true, true, true, true, true, true, true, false, false, false, false, true};
    ASSERT_EQ(text.size(), 12);
    for (int i = 0; i < text.size(); ++i)
        EXPECT_EQ(isWordChar(text, i), expected[i]) << i;
    // An index just outside either end answers false, so a scan for word edges can step past the
    // text.
    EXPECT_FALSE(isWordChar(text, -1));
    EXPECT_FALSE(isWordChar(text, 12));
}

TEST(InputFormat, ShortcutsAndComposerKeys)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        ComposerKey action;
    };
    // Shift turns Enter into a new line, while the keypad flag changes nothing. Format keys need
    // Control or Meta, and an added Shift does not cancel them.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, ComposerKey::Send},
        {Qt::Key_Enter, Qt::KeypadModifier, ComposerKey::Send},
        {Qt::Key_Return, Qt::ControlModifier, ComposerKey::Send},
        {Qt::Key_Return, Qt::MetaModifier, ComposerKey::Send},
        {Qt::Key_Return, Qt::ShiftModifier, ComposerKey::Newline},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, ComposerKey::Newline},
        {Qt::Key_V, Qt::ControlModifier, ComposerKey::Paste},
        {Qt::Key_V, Qt::NoModifier, ComposerKey::None},
        {Qt::Key_B, Qt::ControlModifier, ComposerKey::Format},
        {Qt::Key_I, Qt::MetaModifier, ComposerKey::Format},
        {Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier, ComposerKey::Format},
        {Qt::Key_B, Qt::AltModifier, ComposerKey::None},
        {Qt::Key_B, Qt::NoModifier, ComposerKey::None},
        {Qt::Key_K, Qt::ControlModifier, ComposerKey::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(composerKeyAction(c.key, c.mods), c.action) << c.key << " " << int(c.mods);
    EXPECT_EQ(formatMarker(Qt::Key_B, Qt::ControlModifier), QStringLiteral("**"));
    EXPECT_EQ(formatMarker(Qt::Key_I, Qt::ControlModifier), QStringLiteral("*"));
    EXPECT_EQ(formatMarker(Qt::Key_U, Qt::MetaModifier), QStringLiteral("__"));
    // Shift alone gives no marker, so typing a capital B stays plain typing.
    EXPECT_EQ(formatMarker(Qt::Key_B, Qt::ShiftModifier), std::nullopt);
}

TEST(InputFormat, MenuPlaceStaysInsideAndOpensUpwardBelowTheMiddle)
{
    struct Case
    {
        double x, y;
        double left, top, bottomGap;
        bool upward;
    };
    // The area is 1000 by 600. A y of 300, exactly the middle, still opens downward; 301 opens
    // upward with a gap of 600 - 301 = 299. At 599 the gap would be 1 and is raised to the margin
    // of 8.
    const Case cases[] = {
        {100, 100, 100, 100, 0, false},
        {2, 2, 8, 8, 0, false},
        {1000, 300, 768, 300, 0, false}, // 1000 - 232
        {100, 301, 100, 0, 299, true},
        {100, 599, 100, 0, 8, true},
    };
    for (const auto &c : cases) {
        const auto p = placeInputMenu(c.x, c.y, 1000, 600);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(p->upward, c.upward) << c.x << "," << c.y;
        // Only the edge that matches the direction is compared; the 0 in the other column is a
        // filler.
        EXPECT_EQ(c.upward ? p->bottomGap : p->top, c.upward ? c.bottomGap : c.top) << c.x << "," << c.y;
    }
    // An area without a size yields no place at all.
    EXPECT_FALSE(placeInputMenu(10, 10, 0, 0));
}
