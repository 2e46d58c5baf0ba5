#pragma once

#include "features/conversation/MessageText.h"

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QQuickItem>
#include <QTextLayout>
#include <QtQmlIntegration>

#include <memory>

namespace conversation {

// A message text laid out by hand: mark-up, inline spoilers under particles, and tappable links, invite links,
// mentions and hashtags. `trailingWidth` reserves room after the last character (the meta row laid over it).
// The hooks for a selection across rows: `positionAt`, `selectionStart`/`selectionEnd` and `plainText`.
class MessageTextItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool mentions READ mentions WRITE setMentions NOTIFY styleChanged)
    Q_PROPERTY(bool hashtags READ hashtags WRITE setHashtags NOTIFY styleChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY styleChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY styleChanged)
    Q_PROPERTY(double letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QColor mentionColor READ mentionColor WRITE setMentionColor NOTIFY styleChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY styleChanged)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY styleChanged)
    Q_PROPERTY(double trailingWidth READ trailingWidth WRITE setTrailingWidth NOTIFY styleChanged)
    Q_PROPERTY(double trailingHeight READ trailingHeight WRITE setTrailingHeight NOTIFY styleChanged)
    Q_PROPERTY(bool trailingOnNewLine READ trailingOnNewLine NOTIFY laidOut)
    Q_PROPERTY(int selectionStart READ selectionStart WRITE setSelectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY laidOut)
    Q_PROPERTY(int spoilerCount READ spoilerCount NOTIFY laidOut)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
public:
    explicit MessageTextItem(QQuickItem *parent = nullptr);
    ~MessageTextItem() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool mentions() const { return m_options.mentions; }
    void setMentions(bool on);
    bool hashtags() const { return m_options.hashtags; }
    void setHashtags(bool on);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double factor);
    double letterSpacing() const { return m_letterSpacing; }
    void setLetterSpacing(double spacing);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    QColor mentionColor() const { return m_mentionColor; }
    void setMentionColor(const QColor &color);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);
    double trailingWidth() const { return m_trailingWidth; }
    void setTrailingWidth(double width);
    double trailingHeight() const { return m_trailingHeight; }
    void setTrailingHeight(double height);
    bool trailingOnNewLine() const { return m_trailingOnNewLine; }
    int selectionStart() const { return m_selStart; }
    void setSelectionStart(int position);
    int selectionEnd() const { return m_selEnd; }
    void setSelectionEnd(int position);
    QString plainText() const { return m_plain; }
    int spoilerCount() const;
    bool animating() const { return m_timer.isActive(); }

    const QList<TextRun> &runs() const { return m_runs; }
    // The character under a point in item coordinates (-1 outside the text), and the nearest cursor position.
    Q_INVOKABLE int charAt(QPointF point) const;
    Q_INVOKABLE int positionAt(QPointF point) const;
    // The run under a point: its index in `runs`, or -1.
    Q_INVOKABLE int runAt(QPointF point) const;
    // What a tap at the point does: reveals a spoiler or emits `activated`; false when nothing is there.
    Q_INVOKABLE bool tapAt(QPointF point);
    // The character format laid out at a position (mark-up and recognised pieces).
    QTextCharFormat formatAt(int position) const;
    // The box of the run's glyphs on their first line.
    Q_INVOKABLE QRectF runRect(int run) const;

    void paint(QPainter *painter);

signals:
    void textChanged();
    void styleChanged();
    void laidOut();
    void selectionChanged();
    void animatingChanged();
    // kind: a TextRun::Kind (Link, Invite, Mention, Hashtag); target as in TextRun.
    void activated(int kind, const QString &target);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void componentComplete() override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Piece
    {
        int start = 0;
        int length = 0;
    };
    void rebuild();
    // Breaks the text into lines at maxWidth, then fits the trailing room.
    void relayout();
    // The size from the lines laid out and the trailing room after the last one.
    void fitTrailing();
    void setTrailing(double &member, double value);
    void setColour(QColor &member, const QColor &value);
    void updateTimer();
    bool tappable(int run) const;
    QFont baseFont() const;
    double spoilerReveal(int run) const;

    struct Lines
    {
        int count = 0;
        double height = 0;
        double widest = 0;
        double last = 0; // the last line's natural width
    };

    QString m_text;
    TextOptions m_options;
    Lines m_lines;
    QFont m_font;
    double m_fontSize = 13.5;
    double m_lineHeight = 1.28;
    double m_letterSpacing = -0.15;
    QColor m_color = Qt::white;
    QColor m_linkColor = Qt::white;
    QColor m_mentionColor;
    QColor m_selectionColor = QColor::fromRgba(0x59000000);
    double m_maxWidth = 420;
    double m_trailingWidth = 0;
    double m_trailingHeight = 0;
    bool m_trailingOnNewLine = false;
    int m_selStart = -1;
    int m_selEnd = -1;

    QList<TextRun> m_runs;
    QList<Piece> m_pieces;
    QString m_plain;
    std::unique_ptr<QTextLayout> m_layout;
    double m_lineStep = 0;
    // Per spoiler run: when it was tapped (ms on m_clock), or -1 while hidden.
    QHash<int, qint64> m_revealedAt;
    QElapsedTimer m_clock;
    QBasicTimer m_timer;
    int m_pressRun = -1;
    bool m_pendingRebuild = false;
    // Some run is drawn in a colour of its own (the layout carries it), and such a colour changed since.
    bool m_colouredRuns = false;
    bool m_restyle = false;
};

} // namespace conversation
