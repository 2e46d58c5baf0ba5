#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// Where the file pickers open: the folder of the file last picked in this run, else the home folder (never
// the process's working folder, which is only wherever the app happened to be started from).
class PickerFolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl folder READ folder NOTIFY folderChanged)
public:
    static PickerFolder *create(QQmlEngine *, QJSEngine *);

    QUrl folder() const;
    // The folder of a picked file: a file URL, or a list of them (the first counts). Anything else is ignored.
    Q_INVOKABLE void remember(const QVariant &picked);

signals:
    void folderChanged();

private:
    QString m_folder;
};

} // namespace widgets
