#pragma once

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace calls {

// The tile geometry of the call views, for the grid's and the strip's bindings.
class CallGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // (columns, rows)
    Q_INVOKABLE static QPoint gridDims(int count, double width, double height);
    Q_INVOKABLE static QSizeF tileSizeFor(int count, double width, double height);
    Q_INVOKABLE static QRectF tileRect(int index, int count, double width, double height);
};

} // namespace calls
