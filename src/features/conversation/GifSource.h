#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace conversation {

// A GIF of the service as a local file an AnimatedImage can play: fetched through the window's media cache (which
// trusts the service's own certificate, signs addresses and keeps the file), then named by its file in the cache.
// Addresses the cache does not serve give no source.
class GifSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // The address could not be fetched (or the cache does not serve it).
    Q_PROPERTY(bool failed READ failed NOTIFY sourceChanged)
public:
    explicit GifSource(QObject *parent = nullptr);

    const QString &address() const { return m_address; }
    void setAddress(const QString &address);
    const QUrl &source() const { return m_source; }
    bool failed() const { return m_failed; }

signals:
    void addressChanged();
    void sourceChanged();

private:
    QCoro::Task<> load(QString address, quint64 ticket);
    void setSource(const QUrl &source, bool failed = false);

    QString m_address;
    QUrl m_source;
    bool m_failed = false;
    quint64 m_ticket = 0;
};

} // namespace conversation
