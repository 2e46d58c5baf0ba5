#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// Where the file pickers open: the folder of the file last picked in this run, in any of its windows, else the
// home folder (never the process's working folder, which is only wherever the app happened to be started from).
class PickerFolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl folder READ folder NOTIFY folderChanged)
public:
    // The one of the process, for every window's engine.
    static PickerFolder *create(QQmlEngine *, QJSEngine *);

    QUrl folder() const;
    // The folder of a picked file: a file URL, or a list of them (the first counts). Anything else is ignored.
    Q_INVOKABLE void remember(const QVariant &picked);
    // What a dialog shown in `window` accepted, as the user saw it chosen. The toolkit's own drawn dialog, used
    // again, can accept the file it had chosen the time before while its list shows another row chosen (the
    // new filter hid the old file, and its first row is highlighted): the row shown is the pick then.
    Q_INVOKABLE QVariantList shownChoice(QQuickWindow *window, const QVariant &accepted) const;

signals:
    void folderChanged();

private:
    // Not to be made by an engine: one constructible by default would be, one per window, and a pick in one
    // window would not move where the others open.
    PickerFolder() = default;

    QString m_folder;
};

} // namespace widgets
