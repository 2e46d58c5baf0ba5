#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QtQmlIntegration>

#include <memory>

namespace widgets {

// One line of plain text drawn as written (see AsWritten.h), cut at the right with an ellipsis when its width is
// narrower than the text: the chat list's previews and other lines that show what people wrote.
class AsWrittenLabel : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The line as drawn: the text (line breaks read as spaces), or its start and "…".
    Q_PROPERTY(QString shownText READ shownText NOTIFY laidOut)
    Q_PROPERTY(bool truncated READ truncated NOTIFY laidOut)
public:
    explicit AsWrittenLabel(QQuickItem *parent = nullptr);
    ~AsWrittenLabel() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString shownText() const { return m_shown; }
    bool truncated() const { return m_truncated; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QString m_text;
    QString m_shown;
    bool m_truncated = false;
    QFont m_font;
    QColor m_color = Qt::black;
    std::unique_ptr<QTextLayout> m_layout;
};

} // namespace widgets
