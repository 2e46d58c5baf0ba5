/*
 * Answers questions about the settings sections from constant tables: which keys exist, what they
 * are called, where they belong and which labels a search finds. Texts are stored in Russian and
 * translated on the way out, so a language switch needs no change to the tables. Lookups give an
 * unknown key a fallback, not an error. A search scans the section titles and then the label
 * index, using the parent and title lookups to say where a hit lives. Opening a key passes it on
 * to the app's settings or overlay state.
 */
#include "features/settings/SettingsCatalog.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/OverlayState.h"

#include <QVariantMap>

#include <array>

namespace settings {

namespace {

struct Section
{
    // The members point at string literals, so a row stays valid for the whole run. An empty
    // subtitle means the section has none.
    const char16_t *key;
    const char16_t *title;
    const char16_t *subtitle;
    const char *icon;
};

const char *const kQuestion = "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20ZM9.1 9a3 3 0 0 1 5.8 1c0 2-3 3-3 3M12 17h.01";

// The order is the rail order: railKeys lists it and activeIndex returns positions in it. The
// array size has to follow the rows, since too many do not compile and too few leave rows of null
// pointers.
const std::array<Section, 11> kSections{{
    {u"account", u"Аккаунт", u"", "M12 2a5 5 0 1 0 0 10 5 5 0 0 0 0-10ZM4 22a8 8 0 0 1 16 0"},
    {u"notif", u"Уведомления", u"Звук, превью", "M18 8a6 6 0 0 0-12 0c0 7-3 9-3 9h18s-3-2-3-9M13.7 21a2 2 0 0 1-3.4 0"},
    {u"calls", u"Звонки", u"Шумоподавление, эхо",
        "M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 "
        "4.1 2h3a2 2 0 0 1 2 1.7c.1.9.4 1.8.7 2.7a2 2 0 0 1-.5 2.1L8 9.8a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 "
        "2.1-.4c.9.3 1.8.6 2.7.7a2 2 0 0 1 1.7 2Z"},
    {u"privacy", u"Приватность", u"Видимость, сессии, пароль", "M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10Z"},
    {u"connections", u"Подключения", u"Статус активности",
        "M10 13a5 5 0 0 0 7.5.5l3-3a5 5 0 0 0-7-7l-1.7 1.7M14 11a5 5 0 0 0-7.5-.5l-3 3a5 5 0 0 0 7 7l1.7-1.7"},
    {u"appearance", u"Оформление", u"Тема, акцент, размер текста", "M12 2.7 6.3 8.4a8 8 0 1 0 11.4 0Z"},
    {u"data", u"Данные и память", u"Кэш, экспорт настроек",
        "M3 5c0-1.7 4-3 9-3s9 1.3 9 3-4 3-9 3-9-1.3-9-3ZM3 5v14c0 1.7 4 3 9 3s9-1.3 9-3V5M3 12c0 1.7 4 3 9 3s9-1.3 "
        "9-3"},
    {u"language", u"Язык", u"Язык интерфейса",
        "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20ZM2 12h20M12 2a15 15 0 0 1 0 20 15 15 0 0 1 0-20"},
    {u"plura", u"Zelmor Chat Plura", u"Расширенные возможности",
        "M12 2l3.1 6.3 6.9 1-5 4.9 1.2 6.8-6.2-3.2-6.2 3.2L7 14.2 2 9.3l6.9-1Z"},
    {u"news", u"Новости", u"Что нового", "M4 4h16v16H4ZM8 9h8M8 13h8M8 17h5"},
    {u"help", u"Помощь", u"Версия, поддержка", kQuestion},
}};

struct SubSection
{
    const char16_t *key;
    const char16_t *title;
    // The key of a row in kSections. It gives the rail entry to highlight and the parent shown
    // with a search hit.
    const char16_t *parent;
};

// These keys are pages below a section. They are absent from the rail and have no subtitle or icon
// of their own.
const std::array<SubSection, 4> kSubSections{{
    {u"sessions", u"Активные сессии", u"privacy"},
    {u"blocked", u"Заблокированные пользователи", u"privacy"},
    {u"password", u"Изменить пароль", u"privacy"},
    {u"delete", u"Удалить аккаунт", u"account"},
}};

struct IndexEntry
{
    // The page a hit opens, from either table above. Several labels may share one key, as the
    // seven of "account" do.
    const char16_t *key;
    const char16_t *label;
};

// Labels are found by their text here, so a setting renamed on its page needs the same change in
// this table.
const std::array<IndexEntry, 35> kIndex{{
    {u"account", u"Имя"},
    {u"account", u"Имя пользователя"},
    {u"account", u"О себе"},
    {u"account", u"Изменить фото"},
    {u"account", u"Изменить баннер"},
    {u"account", u"Вид карточки профиля"},
    {u"account", u"Выйти из аккаунта"},
    {u"notif", u"Личные чаты"},
    {u"notif", u"Группы"},
    {u"notif", u"Каналы"},
    {u"notif", u"Превью текста"},
    {u"notif", u"Звук в приложении"},
    {u"privacy", u"Онлайн-статус"},
    {u"privacy", u"Был(а) в сети"},
    {u"privacy", u"Фото профиля"},
    {u"privacy", u"Кто может звонить"},
    {u"privacy", u"Приглашения в группы"},
    {u"privacy", u"Облачный пароль (2FA)"},
    {u"password", u"Изменить пароль"},
    {u"sessions", u"Активные сессии"},
    {u"blocked", u"Заблокированные пользователи"},
    {u"appearance", u"Тема"},
    {u"appearance", u"Акцент"},
    {u"appearance", u"Размер текста"},
    {u"appearance", u"Уменьшить движение"},
    {u"data", u"Занятое место"},
    {u"data", u"Очистить кэш"},
    {u"data", u"Экспорт настроек"},
    {u"data", u"Импорт настроек"},
    {u"language", u"Скачать перевод"},
    {u"language", u"Загрузить свой язык"},
    {u"plura", u"Zelmor Chat Plura"},
    {u"help", u"Версия"},
    {u"help", u"Сообщить о проблеме"},
    {u"help", u"Политика конфиденциальности"},
}};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Returns null for a key outside the rail, sub-section keys included; callers have to test for it.
const Section *sectionOf(const QString &key)
{
    for (const auto &s : kSections)
        if (key == text(s.key))
            return &s;
    return nullptr;
}

bool matches(const QString &label, const QString &q)
{
    // `q` must be in lower case already; search lowers it once for all rows. An empty `q` is
    // contained in every label and so matches all of them.
    return label.toLower().contains(q) || l10n::tr(label).toLower().contains(q);
}

} // namespace

QStringList SettingsCatalog::railKeys()
{
    QStringList keys;
    for (const auto &s : kSections)
        keys << text(s.key);
    return keys;
}

QVariantList SettingsCatalog::narrowGroups()
{
    // "account" is in the rail but in none of these groups. A new section has to be added here as
    // well as to kSections to appear in both layouts.
    return {QStringList{
                QStringLiteral("notif"), QStringLiteral("privacy"), QStringLiteral("calls"), QStringLiteral("data")},
        QStringList{QStringLiteral("appearance"), QStringLiteral("language"), QStringLiteral("connections")},
        QStringList{QStringLiteral("plura"), QStringLiteral("news"), QStringLiteral("help")}};
}

QString SettingsCatalog::sourceTitle(const QString &key)
{
    // No key is in both tables, so the order of the two lookups does not affect the result.
    for (const auto &s : kSubSections)
        if (key == text(s.key))
            return text(s.title);
    if (const Section *s = sectionOf(key))
        return text(s->title);
    return {};
}

QString SettingsCatalog::titleFor(const QString &key, quint64 localeRev)
{
    Q_UNUSED(localeRev);
    const QString source = sourceTitle(key);
    // The empty source title marks an unknown key; the general title used instead is translated
    // too.
    return l10n::tr(source.isEmpty() ? QStringLiteral("Настройки") : source);
}

QString SettingsCatalog::subtitle(const QString &key, quint64 localeRev)
{
    Q_UNUSED(localeRev);
    const Section *s = sectionOf(key);
    // Reading the first character tells an empty subtitle, as "account" has, from a real one, so
    // no empty text goes to the translator.
    return s && *s->subtitle ? l10n::tr(text(s->subtitle)) : QString();
}

QString SettingsCatalog::icon(const QString &key)
{
    const Section *s = sectionOf(key);
    // Sub-section keys also end up with the question mark, since only kSections carries icons.
    return QString::fromLatin1(s ? s->icon : kQuestion);
}

QString SettingsCatalog::parentSection(const QString &key)
{
    for (const auto &s : kSubSections)
        if (key == text(s.key))
            return text(s.parent);
    // A key that is no sub-section comes back unchanged: "sessions" gives "privacy", and "privacy"
    // stays itself. Unknown keys pass through as well.
    return key;
}

int SettingsCatalog::activeIndex(const QString &key)
{
    for (size_t i = 0; i < kSections.size(); ++i)
        if (key == text(kSections[i].key))
            return int(i);
    // Position 0 is also "account", so the result does not tell an unknown key from it. A
    // sub-section goes through parentSection first: "password" itself gives 0, its parent
    // "privacy" gives 3.
    return 0;
}

QString SettingsCatalog::desktopKey(const QString &section)
{
    // The empty section is the root of the navigation.
    return section.isEmpty() ? QStringLiteral("account") : section;
}

std::vector<SettingsCatalog::Hit> SettingsCatalog::search(const QString &query)
{
    // Lowered but not trimmed, so spaces around the query take part in the match.
    const QString q = query.toLower();
    std::vector<Hit> hits;
    // A section hit has no parent. Nothing merges the two passes: a text in both tables, such as
    // "Zelmor Chat Plura", is returned once from each.
    for (const auto &s : kSections)
        if (matches(text(s.title), q))
            hits.push_back({text(s.key), l10n::tr(text(s.title)), QString()});
    // The parent is the title of the rail section that holds the page. "Изменить пароль" has the
    // key "password", whose parent "privacy" yields "Приватность", translated.
    for (const auto &e : kIndex)
        if (matches(text(e.label), q))
            hits.push_back({text(e.key), l10n::tr(text(e.label)), titleFor(parentSection(text(e.key)))});
    return hits;
}

QVariantList SettingsCatalog::searchHits(const QString &query, quint64 localeRev)
{
    Q_UNUSED(localeRev);
    // QML reads the hits as maps, so the names "key", "label" and "parent" are what the view
    // depends on.
    QVariantList list;
    for (const Hit &hit : search(query))
        list.append(QVariantMap{{QStringLiteral("key"), hit.key}, {QStringLiteral("label"), hit.label},
            {QStringLiteral("parent"), hit.parent}});
    return list;
}

void SettingsCatalog::openSection(state::AppState *app, const QString &key)
{
    if (!app)
        return;
    // These two keys are rail sections like the others but do not open through setSettingsSection,
    // so callers come here instead of setting the section themselves.
    if (key == QLatin1String("connections"))
        app->settings()->setSettingsSub(key);
    else if (key == QLatin1String("news"))
        app->overlays()->openNews();
    else
        app->settings()->setSettingsSection(key);
}

} // namespace settings
