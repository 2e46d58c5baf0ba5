#pragma once

#include <QList>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTextLayout>
#include <QtQmlIntegration>

namespace widgets {

// Texts people wrote are drawn as written: without the font's contextual alternates, which would turn
// "1920x1080" into "1920×1080" or lift the colon of "12:30". Qt 6.4 cannot switch one font feature off
// (QFont::setFeature comes with 6.7), so these runs go without the shaper, which takes the font's glyphs one by
// one. A grapheme that needs the shaper to show at all (an emoji sequence, a letter with combining marks, a
// character outside the basic plane) keeps it, and Qt shapes the scripts that need it whatever the font says.
namespace aswritten {

// The ranges of `text` to lay out without the shaper: runs of one-unit graphemes.
QList<QTextLayout::FormatRange> ranges(const QString &text);
// The format those ranges take (merged over any other format of the range).
QTextCharFormat format();

} // namespace aswritten

// The same for an editable text: `AsWrittenText { document: edit.textDocument }` keeps every block of the
// field's document drawn as written while it is edited.
class AsWrittenText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
public:
    explicit AsWrittenText(QObject *parent = nullptr);
    ~AsWrittenText() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);

signals:
    void documentChanged();

private:
    class Highlighter;
    QPointer<QQuickTextDocument> m_document;
    QPointer<Highlighter> m_highlighter;
};

} // namespace widgets
