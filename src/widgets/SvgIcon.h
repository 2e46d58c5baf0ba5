#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQmlIntegration>

namespace widgets {

// A one-path line icon drawn from SVG path data through the SVG renderer. The document is rebuilt from the
// inputs; what goes into attribute values is escaped, so path data can never break the document.
class SvgIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY documentChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY documentChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY documentChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY documentChanged)
    Q_PROPERTY(QString viewBox READ viewBox WRITE setViewBox NOTIFY documentChanged)
    Q_PROPERTY(QString document READ document NOTIFY documentChanged)
public:
    explicit SvgIcon(QQuickItem *parent = nullptr);

    struct IconStyle
    {
        QString path;
        QColor color = Qt::white;
        double strokeWidth = 1.8;
        bool filled = false;
        QString viewBox = QStringLiteral("0 0 24 24");
    };
    static QString document(const IconStyle &style);
    // "#" and two lower-case hex digits per channel; alpha is not part of it.
    static QString hex(const QColor &color);
    // Text made safe for an XML attribute value in double quotes.
    static QString escapeAttribute(const QString &text);

    QString path() const { return m_style.path; }
    void setPath(const QString &path);
    double size() const { return m_size; }
    void setSize(double size);
    QColor color() const { return m_style.color; }
    void setColor(const QColor &color);
    double strokeWidth() const { return m_style.strokeWidth; }
    void setStrokeWidth(double width);
    bool filled() const { return m_style.filled; }
    void setFilled(bool filled);
    QString viewBox() const { return m_style.viewBox; }
    void setViewBox(const QString &viewBox);
    QString document() const { return document(m_style); }

    void paint(QPainter *painter) override;

signals:
    void documentChanged();
    void sizeChanged();

private:
    void changed();

    IconStyle m_style;
    double m_size = 24;
};

} // namespace widgets
