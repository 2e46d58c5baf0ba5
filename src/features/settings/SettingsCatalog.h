#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace settings {

// The settings screen's sections: keys, titles, parents, narrow subtitles and icons, the rail order, the
// narrow groups, and the static search index with its hits.
class SettingsCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // One search hit: the key it opens, its translated label and the translated parent label (may be empty).
    struct Hit
    {
        QString key;
        QString label;
        QString parent;
        bool operator==(const Hit &) const = default;
    };

    static constexpr double kDesktopMinWidth = 1000.0;

    // The eleven top-level keys in rail order.
    Q_INVOKABLE static QStringList railKeys();
    // The narrow root's three groups of keys.
    Q_INVOKABLE static QVariantList narrowGroups();
    // The Russian registry title of a key, or an empty text for a key outside the registry.
    Q_INVOKABLE static QString sourceTitle(const QString &key);
    // The translated title of a section or sub-section; "Настройки" for an unknown key.
    Q_INVOKABLE static QString titleFor(const QString &key, quint64 localeRev = 0);
    // The translated narrow subtitle (empty when the key has none).
    Q_INVOKABLE static QString subtitle(const QString &key, quint64 localeRev = 0);
    // The narrow row's line icon (a 24 x 24 path); the question mark for a key without one.
    Q_INVOKABLE static QString icon(const QString &key);
    // The rail entry a sub-section highlights.
    Q_INVOKABLE static QString parentSection(const QString &key);
    // Position of a key in the rail, 0 when it is not there.
    Q_INVOKABLE static int activeIndex(const QString &key);
    Q_INVOKABLE static bool desktop(double windowWidth) { return windowWidth >= kDesktopMinWidth; }
    // The key the desktop window shows for the navigation's section (the root shows the account).
    Q_INVOKABLE static QString desktopKey(const QString &section);
    // Whether a query switches the rail to results (trimmed and not empty).
    Q_INVOKABLE static bool searching(const QString &query) { return !query.trimmed().isEmpty(); }

    // Registry titles first, then the index labels, each matching in Russian or in translation.
    static std::vector<Hit> search(const QString &query);
    // Views pass the language counter (localeRev) so their bindings follow a language switch.
    // The hits for the view.
    Q_INVOKABLE static QVariantList searchHits(const QString &query, quint64 localeRev = 0);
    // Opens a key the way every row and hit does: "connections" in the sub-window, "news" as the news
    // screen, anything else as the settings section.
    Q_INVOKABLE static void openSection(state::AppState *app, const QString &key);
};

} // namespace settings
