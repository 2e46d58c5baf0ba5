#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <functional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace conversation {

// Addresses from messages leave the application only through here: a dialog in the window's root layer shows
// the address, and "Открыть" hands it to the system only when `safeExternalUri` accepts it.
class LinkConfirm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString url READ url NOTIFY shownChanged)
public:
    using Opener = std::function<void(const QUrl &)>;

    static LinkConfirm *of(QQmlEngine *engine);
    static LinkConfirm *create(QQmlEngine *engine, QJSEngine *);
    // Replaces the system's URL launcher (tests).
    static void setOpener(Opener opener);

    bool shown() const { return !m_dialog.isNull(); }
    QString url() const { return m_url; }

    // Shows the dialog over the whole window of `from`; one at a time.
    Q_INVOKABLE void open(QQuickItem *from, const QString &url);
    Q_INVOKABLE void close();
    // Closes, then opens the address when it is safe; true when it was handed to the system.
    Q_INVOKABLE bool accept();

signals:
    void shownChanged();

private:
    explicit LinkConfirm(QObject *parent);

    QPointer<QQuickItem> m_dialog;
    QString m_url;
};

} // namespace conversation
