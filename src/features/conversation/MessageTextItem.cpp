/*
 * Lays out one message text as a Qt Quick item, paints it and answers taps on it. The text becomes
 * runs and one joined string, the string becomes lines, and the lines plus the trailing room give
 * the implicit size; a property change enters this chain at the step it affects, or only repaints.
 * Painting and hit testing read the same layout and the same character indexes, so runs, pieces
 * and layout must be replaced together. A timer keeps repainting while a spoiler is hidden or
 * fading in and the item is visible in a window.
 */
#include "features/conversation/MessageTextItem.h"

#include "features/conversation/SpoilerPaint.h"
#include "widgets/AsWritten.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace conversation {

namespace {

constexpr int kFrameMs = 33;

// Scales the alpha the colour already has instead of replacing it: a half-transparent colour with
// factor 0.1 ends at 0.05.
QColor withAlpha(QColor c, double factor)
{
    c.setAlphaF(float(c.alphaF() * factor));
    return c;
}

// Fast at first, then slowing: t = 0.5 gives 1 - 0.125 = 0.875. Clamping first keeps the result at
// 1 for times past the end.
double easeOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

} // namespace

MessageTextItem::MessageTextItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    // Started once and not restarted, so the times kept in m_revealedAt stay comparable.
    m_clock.start();
}

MessageTextItem::~MessageTextItem() = default;

// The shared body of the setters, expanded inside them: it needs the parameter to be called
// `value`, and its early return leaves the setter, so an unchanged value neither lays out nor
// signals. rebuildAll is true where the runs themselves may change and false where only the glyphs
// or the line breaking do. The signal goes out last, so once the item is complete its handlers
// already see the new size.
#define TEXT_SETTER(name, member, rebuildAll)                                                                          \
    if (member == value)                                                                                               \
        return;                                                                                                        \
    member = value;                                                                                                    \
    if (!isComponentComplete())                                                                                        \
        m_pendingRebuild = true;                                                                                       \
    else if (rebuildAll)                                                                                               \
        rebuild();                                                                                                     \
    else                                                                                                               \
        relayout();                                                                                                    \
    emit name();

void MessageTextItem::setText(const QString &value)
{
    TEXT_SETTER(textChanged, m_text, true)
}
void MessageTextItem::setMentions(bool value)
{
    TEXT_SETTER(styleChanged, m_options.mentions, true)
}
void MessageTextItem::setHashtags(bool value)
{
    TEXT_SETTER(styleChanged, m_options.hashtags, true)
}
void MessageTextItem::setFont(const QFont &value)
{
    TEXT_SETTER(styleChanged, m_font, false)
}
void MessageTextItem::setFontSize(double value)
{
    TEXT_SETTER(styleChanged, m_fontSize, false)
}
void MessageTextItem::setLineHeight(double value)
{
    TEXT_SETTER(styleChanged, m_lineHeight, false)
}
void MessageTextItem::setLetterSpacing(double value)
{
    TEXT_SETTER(styleChanged, m_letterSpacing, false)
}
void MessageTextItem::setColor(const QColor &value)
{
    setColour(m_color, value);
}
void MessageTextItem::setLinkColor(const QColor &value)
{
    setColour(m_linkColor, value);
}
void MessageTextItem::setMentionColor(const QColor &value)
{
    setColour(m_mentionColor, value);
}
void MessageTextItem::setMaxWidth(double value)
{
    TEXT_SETTER(styleChanged, m_maxWidth, false)
}
// The room after the text never moves a line break: only the size is worked out again.
void MessageTextItem::setTrailingWidth(double value)
{
    setTrailing(m_trailingWidth, value);
}
void MessageTextItem::setTrailingHeight(double value)
{
    setTrailing(m_trailingHeight, value);
}

void MessageTextItem::setTrailing(double &member, double value)
{
    if (member == value)
        return;
    member = value;
    if (!isComponentComplete())
        m_pendingRebuild = true;
    else if (m_layout)
        fitTrailing();
    else
        relayout();
    emit styleChanged();
}

#undef TEXT_SETTER

// A colour never moves a glyph. Plain runs take the text colour from the painter, so a change only repaints;
// runs drawn in colours of their own (links, mentions, hashtags, code) are styled again, once a frame however
// many colours change (a theme blend sets all three on every frame).
void MessageTextItem::setColour(QColor &member, const QColor &value)
{
    if (member == value)
        return;
    member = value;
    if (!isComponentComplete()) {
        m_pendingRebuild = true;
    } else if (m_colouredRuns) {
        // Polishing is driven by the window, so an item without one lays out at once instead of
        // leaving the flag waiting.
        m_restyle = true;
        if (window())
            polish();
        else
            relayout();
    }
    update();
    emit styleChanged();
}

void MessageTextItem::updatePolish()
{
    QQuickItem::updatePolish();
    if (std::exchange(m_restyle, false))
        relayout();
}

void MessageTextItem::setSelectionColor(const QColor &color)
{
    if (color == m_selectionColor)
        return;
    m_selectionColor = color;
    update();
    emit styleChanged();
}

// A selection is laid over the text in paint, so moving it costs a repaint and no layout.
void MessageTextItem::setSelectionStart(int position)
{
    if (position == m_selStart)
        return;
    m_selStart = position;
    update();
    emit selectionChanged();
}

void MessageTextItem::setSelectionEnd(int position)
{
    if (position == m_selEnd)
        return;
    m_selEnd = position;
    update();
    emit selectionChanged();
}

int MessageTextItem::spoilerCount() const
{
    return int(
        std::count_if(m_runs.begin(), m_runs.end(), [](const TextRun &r) { return r.kind == TextRun::Spoiler; }));
}

QFont MessageTextItem::baseFont() const
{
    QFont font = m_font;
    font.setPixelSize(std::max(1, int(std::lround(m_fontSize))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    return font;
}

// An item whose properties all kept their defaults has nothing pending and so gets no layout here;
// the methods that read m_layout test it for null.
void MessageTextItem::componentComplete()
{
    QQuickItem::componentComplete();
    // Made from QML: every property was set before this, so the text is parsed and laid out once.
    if (std::exchange(m_pendingRebuild, false))
        rebuild();
}

// m_pieces[i] is where m_runs[i] sits in m_plain, so the two lists keep the same length and order:
// runs "Hi " and "@ann" give pieces {0, 3} and {3, 4}.
void MessageTextItem::rebuild()
{
    m_runs = buildRuns(m_text, m_options);
    m_pieces.clear();
    m_plain.clear();
    for (const TextRun &run : std::as_const(m_runs)) {
        m_pieces.append({int(m_plain.size()), int(run.text.size())});
        m_plain += run.text;
    }
    // The keys are run indexes, which mean nothing for the new runs; every spoiler is hidden
    // again.
    m_revealedAt.clear();
    relayout();
    updateTimer();
}

void MessageTextItem::relayout()
{
    // This layout uses the current colours, so a restyle still waiting for a polish is served by
    // it.
    m_restyle = false;
    m_colouredRuns = false;
    // A layout breaks lines only at the line separator: each typed break becomes one, in place, so every
    // index into the text stays as it is ("\r" of a "\r\n" is dropped from view the same way).
    QString shown = m_plain;
    for (QChar &c : shown) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r')
            c = QChar(0x200B);
    }
    m_layout = std::make_unique<QTextLayout>(shown, baseFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);

    // A mention colour that is not set falls back to the link colour for both kinds; only the last
    // resort differs, a fixed colour for mentions and the text colour for hashtags.
    const QColor mention = m_mentionColor.isValid() ? m_mentionColor
        : m_linkColor.isValid()                     ? m_linkColor
                                                    : QColor::fromRgba(0xFF7C5CFF);
    const QColor tag = m_mentionColor.isValid() ? m_mentionColor : m_linkColor.isValid() ? m_linkColor : m_color;
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        const TextRun &run = m_runs[i];
        QTextCharFormat f;
        if (run.styles.testFlag(util::MdStyle::Bold))
            f.setFontWeight(700);
        if (run.styles.testFlag(util::MdStyle::Italic))
            f.setFontItalic(true);
        if (run.styles.testFlag(util::MdStyle::Underline))
            f.setFontUnderline(true);
        if (run.styles.testFlag(util::MdStyle::Strike))
            f.setFontStrikeOut(true);
        if (run.styles.testFlag(util::MdStyle::Code)) {
            f.setFontFamilies({QStringLiteral("monospace")});
            f.setBackground(withAlpha(m_color.isValid() ? m_color : kSpoilerDefaultColour, 0.1));
            m_colouredRuns = true;
        }
        // The kind comes after the mark-up and overrides it where both set a property: a bold
        // invite link ends at weight 600, not 700.
        switch (run.kind) {
        case TextRun::Invite:
            f.setForeground(m_linkColor);
            f.setFontUnderline(true);
            f.setFontWeight(600);
            break;
        case TextRun::Mention:
            f.setForeground(mention);
            f.setFontWeight(700);
            f.setBackground(withAlpha(mention, 0.15));
            break;
        case TextRun::Hashtag:
            f.setForeground(tag);
            f.setFontWeight(600);
            break;
        default:
            break;
        }
        m_colouredRuns = m_colouredRuns || f.hasProperty(QTextFormat::ForegroundBrush);
        formats.append({m_pieces[i].start, m_pieces[i].length, f});
    }
    // Computed on m_plain, yet the indexes fit the layout because the replacements above swap one
    // character for one.
    formats += widgets::aswritten::ranges(m_plain);
    m_layout->setFormats(formats);

    // Every line takes the same step, 13.5 * 1.28 = 17.28 with the defaults, whatever fonts it
    // holds. charAt and positionAt rely on this when they divide y by the step to find the line.
    m_lineStep = m_fontSize * m_lineHeight;
    const double maxW = std::max(1.0, m_maxWidth);
    m_lines = {};
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // The width comes first: only then does the line hold text with a height and a natural
        // width to read.
        line.setLineWidth(maxW);
        line.setPosition(QPointF(0, m_lines.height + (m_lineStep - line.height()) / 2));
        m_lines.height += m_lineStep;
        m_lines.last = line.naturalTextWidth();
        m_lines.widest = std::max(m_lines.widest, m_lines.last);
        ++m_lines.count;
    }
    m_layout->endLayout();
    fitTrailing();
}

// Puts the trailing room beside the last line if it fits and below it otherwise. At maxWidth 420
// and a trailing width of 60, a last line of 300 needs 360 and shares its line, while one of 380
// would need 440, so the height grows by m_trailingHeight.
void MessageTextItem::fitTrailing()
{
    const double maxW = std::max(1.0, m_maxWidth);
    double w = m_lines.widest;
    double h = m_lines.height;
    bool newLine = false;
    if (m_trailingWidth > 0) {
        if (m_lines.count > 0 && m_lines.last + m_trailingWidth <= maxW) {
            w = std::max(w, m_lines.last + m_trailingWidth);
            h = std::max(h, m_trailingHeight);
        } else {
            newLine = m_lines.count > 0;
            w = std::max(w, m_trailingWidth);
            h += m_trailingHeight;
        }
    }
    m_trailingOnNewLine = newLine;
    setImplicitSize(std::ceil(std::min(w, maxW)), std::ceil(h));
    update();
    emit laidOut();
}

// Goes from 0 to 1 over kSpoilerRevealMs after the tap and stays at 1; 210 ms in, the eased value
// is 0.875. A run with no entry has not been tapped and counts as hidden.
double MessageTextItem::spoilerReveal(int run) const
{
    const auto it = m_revealedAt.constFind(run);
    if (it == m_revealedAt.constEnd())
        return 0;
    return easeOut(double(m_clock.elapsed() - *it) / kSpoilerRevealMs);
}

// Runs the timer only while some spoiler is hidden or still fading and the item can be seen. It
// has to be called after whatever changes one of these: new runs, a tap, visibility or window, and
// on each tick to notice the end of a fade.
void MessageTextItem::updateTimer()
{
    bool need = false;
    if (isVisible() && window()) {
        for (qsizetype i = 0; i < m_runs.size() && !need; ++i)
            need = m_runs[i].kind == TextRun::Spoiler && spoilerReveal(int(i)) < 1;
    }
    if (need == m_timer.isActive())
        return;
    if (need)
        m_timer.start(kFrameMs, this);
    else
        m_timer.stop();
    emit animatingChanged();
}

void MessageTextItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QQuickItem::timerEvent(event);
    // Repaints before the check, so the tick that stops the timer still draws the fully revealed
    // text.
    update();
    updateTimer();
}

void MessageTextItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTimer();
}

// updatePaintNode sizes its picture from the item's width and height, so a resize needs a new one.
void MessageTextItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

int MessageTextItem::charAt(QPointF point) const
{
    if (!m_layout || m_lineStep <= 0 || point.y() < 0 || point.x() < 0)
        return -1;
    const int index = int(point.y() / m_lineStep);
    if (index >= m_layout->lineCount())
        return -1;
    const QTextLine line = m_layout->lineAt(index);
    if (point.x() > line.naturalTextWidth())
        return -1;
    const int c = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
    if (c < line.textStart() || c >= line.textStart() + line.textLength())
        return -1;
    return c;
}

// Clamps instead of failing, so a drag may leave the text: above it gives 0, below it the text's
// length, and beside a line the nearest end of that line.
int MessageTextItem::positionAt(QPointF point) const
{
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    if (point.y() < 0)
        return 0;
    const int index = int(point.y() / m_lineStep);
    if (index >= m_layout->lineCount())
        return int(m_plain.size());
    return m_layout->lineAt(index).xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
}

int MessageTextItem::runAt(QPointF point) const
{
    const int c = charAt(point);
    if (c < 0)
        return -1;
    for (qsizetype i = 0; i < m_pieces.size(); ++i)
        if (c >= m_pieces[i].start && c < m_pieces[i].start + m_pieces[i].length)
            return int(i);
    return -1;
}

// Merged in the order of the list, so a later range wins where two set the same property.
QTextCharFormat MessageTextItem::formatAt(int position) const
{
    QTextCharFormat out;
    if (!m_layout)
        return out;
    for (const QTextLayout::FormatRange &r : m_layout->formats())
        if (position >= r.start && position < r.start + r.length)
            out.merge(r.format);
    return out;
}

QRectF MessageTextItem::runRect(int run) const
{
    if (!m_layout || run < 0 || run >= m_pieces.size())
        return {};
    const Piece &p = m_pieces[run];
    const QTextLine line = m_layout->lineForTextPosition(p.start);
    if (!line.isValid())
        return {};
    const int end = std::min(p.start + p.length, line.textStart() + line.textLength());
    const double x0 = line.cursorToX(p.start);
    const double x1 = line.cursorToX(end);
    // In right-to-left text the end lies left of the start, hence min and abs.
    return QRectF(std::min(x0, x1), line.y(), std::abs(x1 - x0), line.height());
}

// Takes what runAt returns as it is, -1 included. A spoiler stops being tappable as soon as it is
// tapped, before its fade ends, so a second tap cannot start the fade again.
bool MessageTextItem::tappable(int run) const
{
    if (run < 0 || run >= m_runs.size())
        return false;
    const TextRun &r = m_runs[run];
    switch (r.kind) {
    case TextRun::Spoiler:
        return !m_revealedAt.contains(run);
    case TextRun::Link:
    case TextRun::Invite:
    case TextRun::Hashtag:
        return true;
    case TextRun::Mention:
        return !broadcastMention(r.target);
    default:
        return false;
    }
}

bool MessageTextItem::tapAt(QPointF point)
{
    const int run = runAt(point);
    if (!tappable(run))
        return false;
    const TextRun &r = m_runs[run];
    if (r.kind == TextRun::Spoiler) {
        m_revealedAt.insert(run, m_clock.elapsed());
        update();
        updateTimer();
        return true;
    }
    emit activated(int(r.kind), r.target);
    return true;
}

void MessageTextItem::mousePressEvent(QMouseEvent *event)
{
    // The run is remembered, since a tap counts only if the release lands on the same one.
    m_pressRun = runAt(event->position());
    if (!tappable(m_pressRun)) {
        m_pressRun = -1;
        // Lets the press go on to the items below; this item then gets no release for it.
        event->ignore();
        return;
    }
    event->accept();
}

void MessageTextItem::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = std::exchange(m_pressRun, -1);
    if (pressed >= 0 && runAt(event->position()) == pressed)
        tapAt(event->position());
    event->accept();
}

void MessageTextItem::hoverMoveEvent(QHoverEvent *event)
{
    // Text can be selected across the rows: the text cursor over it, the hand over what a tap opens.
    if (tappable(runAt(event->position())))
        setCursor(Qt::PointingHandCursor);
    else if (charAt(event->position()) >= 0)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

// Drawn into a picture that only the texture keeps: the texture drops its copy once uploaded, so a message
// holds its text once, not twice as a painted item's retained picture would.
QSGNode *MessageTextItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The node is built anew for every repaint; deleting the old one also frees its texture, which
    // it owns. From here on `old` must not be returned.
    delete old;
    const double dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (!m_layout || pixels.isEmpty())
        return nullptr;
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        // Scoped so that painting has ended before the picture is handed to the texture.
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        paint(&painter);
    }
    QSGImageNode *node = window()->createImageNode();
    node->setTexture(window()->createTextureFromImage(picture));
    node->setOwnsTexture(true);
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

void MessageTextItem::paint(QPainter *painter)
{
    if (!m_layout)
        return;
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(m_color.isValid() ? m_color : QColor(Qt::black)); // the colour of the plain runs
    QList<QTextLayout::FormatRange> overlay;
    // Phase of the twinkle from 0 up to but not including 1, shared by all spoilers; 650 ms into a
    // cycle of 2600 gives 0.25.
    const double twinkle = double(m_clock.elapsed() % kSpoilerTwinkleMs) / kSpoilerTwinkleMs;
    QList<std::pair<int, double>> veiled;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i].kind != TextRun::Spoiler)
            continue;
        const double r = spoilerReveal(int(i));
        if (r >= 1)
            continue;
        QTextCharFormat f;
        // The glyphs fade in by the same r that fades the particles out; at 0 the hidden text is
        // drawn fully transparent.
        f.setForeground(withAlpha(m_color, r));
        overlay.append({m_pieces[i].start, m_pieces[i].length, f});
        veiled.append({int(i), r});
    }
    if (m_selStart >= 0 && m_selEnd > m_selStart) {
        QTextCharFormat f;
        f.setBackground(m_selectionColor);
        overlay.append({m_selStart, m_selEnd - m_selStart, f});
    }
    m_layout->draw(painter, QPointF(0, 0), overlay);

    const QColor particles = m_color.isValid() ? m_color : kSpoilerDefaultColour;
    for (const auto &[run, reveal] : veiled) {
        const Piece &p = m_pieces[run];
        // A spoiler that wraps gets one box for each line it touches: characters 10 to 30 over
        // lines ending at 18 and 40 give 10 to 18 and 18 to 30.
        for (int l = 0; l < m_layout->lineCount(); ++l) {
            const QTextLine line = m_layout->lineAt(l);
            const int from = std::max(p.start, line.textStart());
            const int to = std::min(p.start + p.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const double x0 = line.cursorToX(from);
            const double x1 = line.cursorToX(to);
            paintSpoiler(*painter, QRectF(std::min(x0, x1), line.y(), std::abs(x1 - x0), line.height()), particles,
                twinkle, reveal);
        }
    }
}

} // namespace conversation
