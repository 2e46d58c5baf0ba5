/*
 * Lays out one line of text, shortens it with an ellipsis when the item is too narrow, and paints
 * the result. New text, a new font or a new width leads to relayout(), which rebuilds the layout,
 * implicit size and shown text together. paint() only draws the stored layout; the pen is set
 * there, so a colour change needs just a repaint.
 */
#include "widgets/AsWrittenLabel.h"

#include "widgets/AsWritten.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace widgets {

namespace {

std::unique_ptr<QTextLayout> layOut(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // The ranges come from the very string laid out, so a shortened candidate gets its own
    // offsets.
    layout->setFormats(aswritten::ranges(text));
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // Far wider than a label, so naturalTextWidth() measures the text and not the item.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

qreal widthOf(const QTextLayout &layout)
{
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

} // namespace

AsWrittenLabel::AsWrittenLabel(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
    relayout();
}

AsWrittenLabel::~AsWrittenLabel() = default;

void AsWrittenLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    // Handlers of textChanged() still read the previous shownText; laidOut() announces the new
    // one.
    relayout();
}

void AsWrittenLabel::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    emit fontChanged();
    relayout();
}

void AsWrittenLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void AsWrittenLabel::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    ShownPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void AsWrittenLabel::relayout()
{
    // One line: breaks in the text read as spaces, as the plain text line did.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_layout = layOut(line, m_font);
    const qreal natural = widthOf(*m_layout);
    // Without an explicit width this call resizes the item and can re-enter relayout() through
    // geometryChange(), so width() is read only afterwards.
    setImplicitSize(std::ceil(natural), std::ceil(QFontMetricsF(m_font).height()));
    QString shown = line;
    const qreal room = width();
    if (room > 0 && natural > room + 0.5) {
        // The longest start, cut between graphemes, that fits with the ellipsis.
        QList<qsizetype> cuts{0};
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < line.size(); at = graphemes.toNextBoundary())
            cuts << at;
        const auto fits = [&](qsizetype cut) {
            return widthOf(*layOut(line.left(cut).trimmed() + QStringLiteral("…"), m_font)) <= room;
        };
        // Binary search over the cuts. Rounding mid up matters: with lo 3 and hi 4 it tests 4,
        // while rounding down would test 3 forever. Cut 0 is never tested, so the ellipsis alone
        // is the fallback.
        qsizetype lo = 0;
        qsizetype hi = cuts.size() - 1;
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fits(cuts[mid]))
                lo = mid;
            else
                hi = mid - 1;
        }
        shown = line.left(cuts[lo]).trimmed() + QStringLiteral("…");
        m_layout = layOut(shown, m_font);
    }
    m_truncated = shown != line;
    m_shown = shown;
    emit laidOut();
    update();
}

void AsWrittenLabel::paint(QPainter *painter)
{
    if (!m_layout)
        return;
    painter->setPen(m_color);
    m_layout->draw(painter, QPointF(0, 0));
}

} // namespace widgets
