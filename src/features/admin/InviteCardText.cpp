/*
 * Flattens an invite preview into a map for the card. joinFromCard reads "chatId" and
 * "alreadyMember" back by these exact keys, so renaming one here breaks the join button.
 */
#include "features/admin/InviteCardText.h"

#include "l10n/L10n.h"

namespace admin {

QVariantMap previewCard(const model::InvitePreview &preview)
{
    const bool channel = preview.chat.kind == QLatin1String("channel");
    // Before translation, a group of 12 reads "Группа · 12 участн."; any kind other than "channel"
    // is worded as a group.
    const QString line = l10n::tr(channel ? QStringLiteral("Канал") : QStringLiteral("Группа")) + QStringLiteral(" · ")
        + QString::number(preview.memberCount) + u' '
        + l10n::tr(channel ? QStringLiteral("подписч.") : QStringLiteral("участн."));
    return {{QStringLiteral("chatId"), preview.chat.id}, {QStringLiteral("name"), preview.chat.name},
        {QStringLiteral("gradient"), preview.chat.av}, {QStringLiteral("initials"), preview.chat.txt},
        {QStringLiteral("photo"), preview.chat.avatarUrl}, {QStringLiteral("line"), line},
        {QStringLiteral("description"), preview.chat.description},
        {QStringLiteral("alreadyMember"), preview.alreadyMember}};
}

} // namespace admin
