/*
 * Turns Russian source texts into the active language, picks plural forms, and reads and writes
 * the catalogues behind both. Lookups go through one shared instance, which remembers each text
 * asked for, so an export can also list texts that no catalogue has. The English catalogue is
 * parsed at the first lookup or key listing that needs it, after loadBundled has noted its path.
 * An imported file is only decoded here; it affects lookups once it is passed to setCustom and the
 * locale is "custom".
 */
#include "l10n/L10n.h"

#include "util/JsonText.h"

#include <QFile>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace l10n {

namespace {

QString fromStd(const std::string &s)
{
    return util::textFromUtf8(s);
}

std::string toStd(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString numberText(const nlohmann::json &value)
{
    // Unsigned values are read apart because one above the qint64 range fits only quint64; a
    // fraction keeps its JSON spelling, so 1.5 gives "1.5".
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<quint64>())
                                          : QString::number(value.get<qint64>());
    return fromStd(value.dump());
}

} // namespace

L10n &L10n::I()
{
    static L10n instance;
    return instance;
}

QString L10n::tr(const QString &text)
{
    // Recorded before the locale is checked, so texts shown in Russian also reach knownKeys.
    m_seen.insert(text);
    if (m_locale == u"en")
        return bundled().value(text, text);
    if (m_locale == u"custom") {
        const auto custom = m_custom.constFind(text);
        if (custom != m_custom.constEnd())
            return *custom;
        // A text missing from the custom catalogue falls back to English, then to itself.
        return bundled().value(text, text);
    }
    return text;
}

void L10n::loadBundled(const QString &path)
{
    m_bundled.clear();
    m_bundledPath = path;
}

const Catalog &L10n::bundled() const
{
    if (!m_bundledPath.isEmpty()) {
        // The path is emptied before the read, so the file is tried once; after a failed open the
        // catalogue stays empty until loadBundled or setBundled is called.
        QFile file(std::exchange(m_bundledPath, QString()));
        m_bundled = file.open(QIODevice::ReadOnly) ? decode(file.readAll()) : Catalog();
    }
    return m_bundled;
}

void L10n::setCustom(const Catalog &catalog, const QString &name)
{
    m_custom = catalog;
    m_customName = name;
}

QStringList L10n::knownKeys() const
{
    QSet<QString> all = m_seen;
    const Catalog &catalog = bundled();
    for (auto it = catalog.constBegin(); it != catalog.constEnd(); ++it)
        all.insert(it.key());
    QStringList keys(all.begin(), all.end());
    std::sort(keys.begin(), keys.end()); // QString's operator< compares code units
    return keys;
}

CatalogEntries L10n::exportCatalog()
{
    CatalogEntries entries;
    // A separate list, because tr adds to m_seen while the loop runs.
    const QStringList keys = knownKeys();
    entries.reserve(keys.size());
    for (const QString &key : keys)
        entries.append({key, tr(key)});
    return entries;
}

QByteArray L10n::encodeCatalog(const CatalogEntries &entries)
{
    // A repeated key keeps its first position and takes the last value.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &[key, value] : entries)
        object[toStd(key)] = toStd(value);
    const std::string text = object.dump(2);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Catalog L10n::decode(const QByteArray &json)
{
    Catalog catalog;
    const std::optional<nlohmann::json> parsed = util::parseJsonText<nlohmann::json>(json);
    if (!parsed || !parsed->is_object())
        return catalog;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (it.value().is_string())
            catalog.insert(fromStd(it.key()), fromStd(it.value().get<std::string>()));
    }
    return catalog;
}

std::optional<Catalog> L10n::decodeImported(const QByteArray &json)
{
    const std::optional<nlohmann::json> parsed = util::parseJsonText<nlohmann::json>(json);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    Catalog catalog;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        const auto &value = it.value();
        // Here true becomes "true" and [1, 2] becomes "[1,2]", where decode would skip both.
        QString text;
        if (value.is_string())
            text = fromStd(value.get<std::string>());
        else if (value.is_number())
            text = numberText(value);
        else
            text = fromStd(value.dump());
        catalog.insert(fromStd(it.key()), text);
    }
    return catalog;
}

void L10n::reset()
{
    m_locale = QStringLiteral("ru");
    m_bundled.clear();
    m_bundledPath.clear();
    m_custom.clear();
    m_customName.clear();
    m_seen.clear();
}

QString tr(const QString &text)
{
    return L10n::I().tr(text);
}

QString plural(qint64 n, const QString &one, const QString &few, const QString &many)
{
    if (L10n::I().locale() == u"en")
        return tr(n == 1 || n == -1 ? one : many);
    const qint64 r10 = ((n % 10) + 10) % 10;
    const qint64 r100 = ((n % 100) + 100) % 100;
    // The last two digits keep 11 to 14 out of the first two forms: 21 is one and 22 is few, but
    // 11 and 12 are many. A custom locale follows this rule too.
    if (r10 == 1 && r100 != 11)
        return tr(one);
    if (r10 >= 2 && r10 <= 4 && (r100 < 12 || r100 > 14))
        return tr(few);
    return tr(many);
}

QString appMaterialLocale()
{
    return L10n::I().locale() == u"en" ? QStringLiteral("en") : QStringLiteral("ru");
}

QString resolveTargetLang(const QString &locale)
{
    static const QStringList supported{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("uk"),
        QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"),
        QStringLiteral("pl"), QStringLiteral("tr"), QStringLiteral("ja"), QStringLiteral("zh")};
    QString code = locale.toLower();
    const auto cut = std::find_if(code.cbegin(), code.cend(), [](QChar c) { return c == u'-' || c == u'_'; });
    // Without a separator nothing is cut. "pt_BR" becomes "pt", while "sv" or an empty code ends
    // as "en".
    code.truncate(cut - code.cbegin());
    return supported.contains(code) ? code : QStringLiteral("en");
}

} // namespace l10n
