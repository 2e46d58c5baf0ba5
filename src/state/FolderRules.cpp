#include "state/FolderRules.h"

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
        if (type == QLatin1String("contacts") && !chat.group && !chat.bot)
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

} // namespace state
