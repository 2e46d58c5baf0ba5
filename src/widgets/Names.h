#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// Handle texts for the name components: the bare and "@" forms and the caption of a user's other handles.
class Names : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Names *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QString bareHandle(const QString &name);
    Q_INVOKABLE static QString atHandle(const QString &name);
    // The other handles without the main one (compared without "@" and case), "@"-prefixed, joined by ", ".
    Q_INVOKABLE static QString otherHandlesCaption(const QString &main, const QStringList &others);

private:
    Names() = default;
};

} // namespace widgets
