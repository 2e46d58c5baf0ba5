#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace chat {

// A GIF of the service as a local file an AnimatedImage can play: fetched through the window's media cache (which
// trusts the service's own certificate, signs addresses and keeps the file), then named by its file in the cache.
// Addresses the cache does not serve give no source.
class GifSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
public:
    explicit GifSource(QObject *parent = nullptr);

    const QString &address() const { return m_address; }
    void setAddress(const QString &address);
    const QUrl &source() const { return m_source; }

signals:
    void addressChanged();
    void sourceChanged();

private:
    QCoro::Task<> load(QString address, quint64 ticket);
    void setSource(const QUrl &source);

    QString m_address;
    QUrl m_source;
    quint64 m_ticket = 0;
};

} // namespace chat
