#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace theme {

// Address of the user's custom wallpaper photo for the whole process; empty means none. Only the
// application state sets it; the wallpaper view listens.
class WallImageUrl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)

public:
    static WallImageUrl *instance();
    static WallImageUrl *create(QQmlEngine *, QJSEngine *);

    QString value() const { return m_value; }
    void setValue(const QString &value);

signals:
    void valueChanged();

private:
    WallImageUrl() = default;
    QString m_value;
};

} // namespace theme
