/*
 * Holds the table of staff rights, each one bit of a mask, and the wording shown for changes,
 * actions and categories. Preset masks and change labels are both derived from the table, so a
 * right added there reaches both. staffIsSenior() instead names its bits directly and has to be
 * kept in step by hand.
 */
#include "util/StaffAccess.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace util {

const QList<StaffCap> &staffCaps()
{
    // Each bit must be a distinct power of two, since masks are combined with OR. The table order
    // is also the order in which a change label lists the titles. The last two entries have no
    // preset flag set, so no preset grants them.
    static const QList<StaffCap> caps{
        {1, QStringLiteral("Очередь"), QStringLiteral("Дела, ответ жалобщику, закрытие без меры"), true, true, true},
        {2, QStringLiteral("Контекст"), QStringLiteral("Соседние сообщения в незашифрованных чатах"), false, true,
            true},
        {4, QStringLiteral("Скрыть"), QStringLiteral("Убрать сообщение у всех, кроме автора"), false, true, true},
        {8, QStringLiteral("Предупреждение"), QStringLiteral("Формальное предупреждение в приложении"), false, true,
            true},
        {16, QStringLiteral("Ограничение"), QStringLiteral("Запрет писать на срок"), false, false, true},
        {32, QStringLiteral("Бан аккаунта"), QStringLiteral("Бан и разбан всего аккаунта"), false, false, true},
        {64, QStringLiteral("Чаты"), QStringLiteral("Закрыть, снять с витрины, удалить чат"), false, false, true},
        {128, QStringLiteral("Журнал"), QStringLiteral("Читать все действия стола"), false, false, true},
        {256, QStringLiteral("Галочка"), QStringLiteral("Выдать или снять верификацию"), false, false, false},
        {512, QStringLiteral("Досье"), QStringLiteral("IP, сессии, связанные аккаунты"), false, false, false},
    };
    return caps;
}

qint64 staffPresetMask(const QString &name)
{
    // A name that is none of the three presets matches no entry and gives 0, which means no
    // rights.
    qint64 mask = 0;
    for (const StaffCap &cap : staffCaps()) {
        if ((name == u"watch" && cap.watch) || (name == u"duty" && cap.duty) || (name == u"senior" && cap.senior))
            mask |= cap.bit;
    }
    return mask;
}

QString staffChangeLabel(qint64 before, qint64 after, QString (*word)(const QString &))
{
    // `word` may be null; the built-in text is then used as it stands.
    const auto shown = [word](const QString &text) { return word ? word(text) : text; };
    // Losing everything gets one phrase instead of a list of every removed right. From 0 to 0 is
    // not a loss and ends as "no changes" below.
    if (after == 0 && before != 0)
        return shown(QStringLiteral("Доступ снят"));
    QStringList added;
    QStringList removed;
    for (const StaffCap &cap : staffCaps()) {
        // From 3 to 5, bit 4 is added, bit 2 is removed and bit 1 appears in neither list. Bits
        // that are not in the table are not reported.
        const bool was = (before & cap.bit) != 0;
        const bool is = (after & cap.bit) != 0;
        if (is && !was)
            added.append(shown(cap.title));
        else if (was && !is)
            removed.append(shown(cap.title));
    }
    if (added.isEmpty() && removed.isEmpty())
        return shown(QStringLiteral("Без изменений"));
    QStringList parts;
    if (!added.isEmpty())
        parts.append(QStringLiteral("+ ") + added.join(QStringLiteral(", ")));
    if (!removed.isEmpty())
        parts.append(QStringLiteral("\u2212 ") + removed.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("  "));
}

QString formatGrantTime(qint64 ms)
{
    // Zero or a negative value counts as no time and gives an empty text, not a date around 1970.
    if (ms < 1)
        return {};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    if (!at.isValid())
        return {};
    return at.toString(QStringLiteral("dd.MM HH:mm"));
}

QString staffActionLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("hide"), QStringLiteral("Скрыть")},
        {QStringLiteral("warn"), QStringLiteral("Предупреждение")},
        {QStringLiteral("restrict"), QStringLiteral("Ограничение")},
        {QStringLiteral("ban"), QStringLiteral("Блокировка")},
        {QStringLiteral("unlist"), QStringLiteral("Снять ссылку")},
        {QStringLiteral("close_chat"), QStringLiteral("Закрыть чат")},
        {QStringLiteral("delete_chat"), QStringLiteral("Удалить чат")},
        {QStringLiteral("dismiss"), QStringLiteral("Нарушения нет")},
        {QStringLiteral("lift"), QStringLiteral("Мера снята")},
        {QStringLiteral("appeal_reply"), QStringLiteral("Ответ на апелляцию")},
    };
    // An unknown code is shown as it is, so an action without an entry here still has a visible
    // label.
    return labels.value(code, code);
}

QString staffCategoryLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("spam"), QStringLiteral("Спам")},
        {QStringLiteral("scam"), QStringLiteral("Мошенничество")},
        {QStringLiteral("abuse"), QStringLiteral("Оскорбления")},
        {QStringLiteral("impersonation"), QStringLiteral("Чужой аккаунт")},
        {QStringLiteral("illegal"), QStringLiteral("Незаконное")},
        {QStringLiteral("other"), QStringLiteral("Другое")},
    };
    // As with actions, a code without an entry is its own label.
    return labels.value(code, code);
}

bool staffIsSenior(bool staffAdmin, qint64 mask)
{
    // Any one of the three bits is enough: mask 17 contains 16 and gives true, while 15 contains
    // none of them and gives true only for a staff admin.
    return staffAdmin || (mask & (16 | 32 | 128)) != 0;
}

} // namespace util
