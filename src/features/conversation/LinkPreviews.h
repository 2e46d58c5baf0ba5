#pragma once

#include "models/LinkPreview.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace conversation {

// The link previews of one window, asked once per address. The service's answer arrives through the fetcher
// the window's wiring sets; until one is set nothing is asked and no card shows.
class LinkPreviews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quint64 rev READ rev NOTIFY changed)
public:
    using Done = std::function<void(std::optional<model::LinkPreview>)>;
    using Fetcher = std::function<void(const QString &url, Done done)>;
    // Makes a stored picture path loadable (the service's base in front).
    using Resolver = std::function<QString(const QString &path)>;

    static LinkPreviews *of(QQmlEngine *engine);
    static LinkPreviews *create(QQmlEngine *engine, QJSEngine *);

    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    void store(const QString &url, std::optional<model::LinkPreview> preview);
    // Forgets every answer (a new session asks again).
    void reset();

    quint64 rev() const { return m_rev; }
    // The stored preview, or none; the first call for an address asks the fetcher.
    std::optional<model::LinkPreview> previewFor(const QString &url);
    // For the card: empty when there is no preview yet; else url, title, description, siteName, kind, slug,
    // talvik, and image (the loadable picture address, only for a picture of the service itself).
    Q_INVOKABLE QVariantMap cardFor(const QString &url, quint64 rev = 0);

signals:
    void changed();

private:
    explicit LinkPreviews(QObject *parent);

    QHash<QString, std::optional<model::LinkPreview>> m_answers;
    QSet<QString> m_asked;
    Fetcher m_fetcher;
    Resolver m_resolver;
    quint64 m_rev = 0;
};

} // namespace conversation
