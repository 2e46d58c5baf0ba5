// Texts drawn as written: the font's contextual alternates stay off ("1920x1080" keeps its x), while emoji
// sequences and combining marks still come out of the shaper as one glyph. Shaped with the real UI font.
#include "widgets/AsWritten.h"
#include "widgets/Style.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

QFont uiFont()
{
    QFont font = widgets::Style::font(widgets::Style::desktopFamilies(), 14, 400, 0);
    return font;
}

// Glyph ids of a text laid out on one line, in order, with or without the as-written ranges.
QList<quint32> glyphs(const QString &text, bool asWritten)
{
    QTextLayout layout(text, uiFont());
    if (asWritten)
        layout.setFormats(widgets::aswritten::ranges(text));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<quint32> ids;
    for (const QGlyphRun &run : layout.glyphRuns())
        ids += run.glyphIndexes();
    return ids;
}

bool interInstalled()
{
    return QFontDatabase::families().contains(QStringLiteral("Inter"));
}

} // namespace

TEST(AsWritten, DigitsWithAnXKeepTheLetterX)
{
    if (!interInstalled())
        GTEST_SKIP() << "the UI font Inter is not installed";
    const quint32 x = glyphs(QStringLiteral("x"), false).value(0);
    // The shaper turns the x between digits into a multiplication sign; as written it stays the letter.
    const QList<quint32> shaped = glyphs(QStringLiteral("0x1F 1920x1080"), false);
    const QList<quint32> written = glyphs(QStringLiteral("0x1F 1920x1080"), true);
    ASSERT_EQ(shaped.size(), 14);
    ASSERT_EQ(written.size(), 14);
    EXPECT_NE(shaped[1], x);
    EXPECT_EQ(written[1], x);
    EXPECT_EQ(written[9], x);
}

TEST(AsWritten, GraphemesThatNeedTheShaperKeepIt)
{
    struct Case
    {
        const char *name;
        QString text;
        QList<QTextLayout::FormatRange> expected; // start, length of the as-written runs
    };
    const auto run = [](int start, int length) { return QTextLayout::FormatRange{start, length, {}}; };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const Case cases[] = {
        {"plain", QStringLiteral("a 1x2"), {run(0, 5)}},
        {"emoji sequence between words", QStringLiteral("hi ") + family + QStringLiteral(" yo"),
            {run(0, 3), run(3 + int(family.size()), 3)}},
        {"combining mark", QStringLiteral("cafe\u0301!"), {run(0, 3), run(5, 1)}},
        {"single emoji", QStringLiteral("\U0001F600"), {}},
        {"heart with a variation selector", QStringLiteral("x\u2764\uFE0F"), {run(0, 1)}},
        {"empty", QString(), {}},
    };
    for (const Case &c : cases) {
        const QList<QTextLayout::FormatRange> got = widgets::aswritten::ranges(c.text);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.expected[i].start) << c.name;
            EXPECT_EQ(got[i].length, c.expected[i].length) << c.name;
            EXPECT_TRUE(got[i].format.fontStyleStrategy() & QFont::PreferNoShaping) << c.name;
        }
    }
    if (!interInstalled())
        return;
    // Shaped for real: the family stays one glyph, the accented e one glyph, next to digits drawn as written.
    EXPECT_EQ(glyphs(family + QStringLiteral("1x2"), true).size(), 4);
    EXPECT_EQ(glyphs(QStringLiteral("e\u0301"), true), glyphs(QStringLiteral("e\u0301"), false));
}

TEST(AsWritten, AnEditedFieldIsDrawnAsWrittenAsItChanges)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zelmor.Widgets\n"
                      "TextEdit { id: edit; textFormat: TextEdit.PlainText\n"
                      "  AsWrittenText { document: edit.textDocument } }",
        QUrl(QStringLiteral("qrc:/AsWrittenEdit.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> edit(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(edit);
    edit->setProperty("text", QStringLiteral("1920x1080"));
    QTextDocument *doc = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    const QList<QTextLayout::FormatRange> formats = doc->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].length, 9);
    EXPECT_TRUE(formats[0].format.fontStyleStrategy() & QFont::PreferNoShaping);
    // The field's text is only the text: the formats are not part of it.
    EXPECT_EQ(edit->property("text").toString(), QStringLiteral("1920x1080"));
}
