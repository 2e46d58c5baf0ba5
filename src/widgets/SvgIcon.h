#pragma once

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQmlIntegration>

namespace widgets {

// A one-path line icon drawn from SVG path data through the SVG renderer. The document is rebuilt from the
// inputs; what goes into attribute values is escaped, so path data can never break the document. Icons that
// look the same share one picture in the window's atlas (IconTextureCache).
class SvgIcon : public QQuickItem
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
    // False: the picture gets a texture of its own instead of a place in the window's atlas. For icons of
    // screens that show no other small pictures (the sign-in title bar): the first picture placed in the atlas
    // allocates all of it, 8 MiB at the main window's size.
    Q_PROPERTY(bool atlas READ atlas WRITE setAtlas NOTIFY atlasChanged)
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
    bool atlas() const { return m_atlas; }
    void setAtlas(bool atlas);
    // Whether the picture last drawn lies in the atlas (for tests; read while the window shows a frame).
    bool drawnInAtlas() const { return m_drawnInAtlas; }

    // The icon in opaque white at `scale` device pixels per viewBox square, in a `pixels`-wide square.
    static QImage mask(const IconStyle &style, double scale, int pixels);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

signals:
    void documentChanged();
    void sizeChanged();
    void atlasChanged();

private:
    void changed(bool shape);

    IconStyle m_style;
    double m_size = 24;
    bool m_atlas = true;
    bool m_drawnInAtlas = false; // written on the render thread while the GUI thread waits

    // The cache key of the drawn shape (the document in white and the scale); built again only when either
    // changes, not on each colour step of a theme switch.
    QString m_shape;
    double m_shapeScale = 0;
};

} // namespace widgets
