#pragma once

// The guild the galleries show, answered from memory (FakeGuilds): the narrow layout's servers tab and the desktop
// guild screens draw the same club.
#include "FakeGuilds.h"

namespace gallery {

// A design club with text, news and voice channels in two categories, one unread and one muted.
inline model::GuildSnapshot galleryGuild()
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(QStringLiteral("gd1"), QStringLiteral("Клуб дизайна"));
    s.guild.accent = QStringLiteral("#7C5CFF");
    s.categories = {{QStringLiteral("cat_talk"), QStringLiteral("Общение"), 0},
        {QStringLiteral("cat_work"), QStringLiteral("Проекты"), 1}};
    struct Channel
    {
        const char *id, *name, *parent, *kind;
        int unread;
        bool mute;
    };
    const Channel channels[] = {
        {"welcome", "добро-пожаловать", "", "guild_news", 0, false},
        {"general", "общий", "cat_talk", "guild_text", 3, false},
        {"memes", "мемы-и-картинки-про-кернинг", "cat_talk", "guild_text", 12, true},
        {"lounge", "Гостиная", "cat_talk", "guild_voice", 0, false},
        {"mockups", "макеты", "cat_work", "guild_text", 0, false},
        {"review", "ревью", "cat_work", "guild_text", 1, false},
    };
    s.channels.clear();
    qint64 position = 0;
    for (const Channel &c : channels) {
        model::Chat chat = FakeGuilds::channel(
            s.guild.id, QStringLiteral("gch_") + QLatin1String(c.id), QString::fromLatin1(c.kind));
        chat.name = QString::fromUtf8(c.name);
        chat.parentId = QString::fromLatin1(c.parent);
        chat.position = position++;
        chat.unread = c.unread;
        chat.mute = c.mute;
        s.channels.push_back(chat);
    }
    return s;
}

} // namespace gallery
