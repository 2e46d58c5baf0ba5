#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace l10n {

using Catalog = QHash<QString, QString>;
using CatalogEntries = QList<QPair<QString, QString>>; // in order

// The catalogues and the active locale ("ru", "en" or "custom"). Russian source texts are the keys.
// GUI thread only.
class L10n
{
public:
    static inline const QString kBundledPath = QStringLiteral(":/assets/l10n/en.json");

    static L10n &I();

    QString locale() const { return m_locale; }
    void setLocale(const QString &locale) { m_locale = locale; }

    // Records the text and returns its translation in the active locale, or the text itself.
    QString tr(const QString &text);

    // Installs the English catalogue from the bundled asset; any failure installs an empty one. The file is
    // read when a text first needs it: a start in Russian, the source language, never parses it.
    void loadBundled(const QString &path = kBundledPath);
    void setBundled(const Catalog &catalog)
    {
        m_bundled = catalog;
        m_bundledPath.clear();
    }

    void setCustom(const Catalog &catalog, const QString &name);
    const Catalog &custom() const { return m_custom; }
    QString customName() const { return m_customName; }

    // Keys of the English catalogue and every text seen so far, sorted by code unit.
    QStringList knownKeys() const;
    // The template a translator fills in: every known key with its translation in the current locale.
    CatalogEntries exportCatalog();

    // Catalogue file text: an object, two-space indentation, members in the given order.
    static QByteArray encodeCatalog(const CatalogEntries &entries);
    // Bundled-asset reading: only text values count; anything else gives an empty map.
    static Catalog decode(const QByteArray &json);
    // An imported file: names and values converted to text; nullopt when the top level is not an object.
    static std::optional<Catalog> decodeImported(const QByteArray &json);

    // Starts over with the state of a new process (tests).
    void reset();

private:
    L10n() = default;
    const Catalog &bundled() const;

    QString m_locale = QStringLiteral("ru");
    mutable Catalog m_bundled;
    mutable QString m_bundledPath; // still to be read into m_bundled
    Catalog m_custom;
    QString m_customName;
    QSet<QString> m_seen; // only ever read sorted, so its order does not matter
};

// The one lookup the whole interface uses.
QString tr(const QString &text);

// The word for a count of n in the active language, from its three Russian forms (one, few, many), translated:
// English has one form for 1 and one for every other count, where Russian picks by the last digits (21 is "one").
QString plural(qint64 n, const QString &one, const QString &few, const QString &many);

// Locale for the toolkit's own texts: "en" when the English catalogue is active, else "ru".
QString appMaterialLocale();

// Target language for translating a message, from an operating-system language code.
QString resolveTargetLang(const QString &locale);

} // namespace l10n
