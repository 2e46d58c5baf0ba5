#include "state/chatlist/FolderRules.h"

namespace state {

bool folderMatchesTypes(const model::Folder &folder, const model::Chat &chat)
{
    // "unread" narrows the kinds to chats with unread messages (the recommended unread folder).
    if (chat.unread <= 0 && folder.types.contains(QLatin1String("unread")))
        return false;
    for (const QString &type : folder.types) {
        if (type == QLatin1String("groups") && chat.group && chat.kind != QLatin1String("channel"))
            return true;
        if (type == QLatin1String("channels") && chat.kind == QLatin1String("channel"))
            return true;
        if (type == QLatin1String("bots") && chat.bot)
            return true;
        // A channel may come without the group flag: it is never a personal chat.
        if (type == QLatin1String("contacts") && !chat.group && !chat.bot && chat.kind != QLatin1String("channel"))
            return true;
        // "nonContacts" and unknown words select nothing beyond the folder's own chats.
    }
    return false;
}

bool chatInFolder(const model::Folder &folder, const model::Chat &chat)
{
    if (folder.excluded.contains(chat.id))
        return false;
    if (folder.included.contains(chat.id))
        return true;
    return folderMatchesTypes(folder, chat);
}

const std::vector<RecommendedFolder> &recommendedFolders()
{
    // "unread" keeps the first one to chats with unread messages, whichever page adds it.
    static const std::vector<RecommendedFolder> kRecommended{
        {QStringLiteral("Непрочитанные"), QStringLiteral("Новые сообщения из всех чатов"), QStringLiteral("✅"),
            QStringLiteral("#34C759"),
            {QStringLiteral("contacts"), QStringLiteral("nonContacts"), QStringLiteral("groups"),
                QStringLiteral("channels"), QStringLiteral("bots"), QStringLiteral("unread")}},
        {QStringLiteral("Личные"), QStringLiteral("Только личные переписки"), QStringLiteral("👤"),
            QStringLiteral("#34C759"), {QStringLiteral("contacts"), QStringLiteral("nonContacts")}},
    };
    return kRecommended;
}

} // namespace state
