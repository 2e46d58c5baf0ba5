#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace guilds {

// Small looks the guild views share: name-derived faces, badge texts, the folders of the rail, the menus'
// visibility and the role editor's table.
class GuildLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit GuildLook(QObject *parent = nullptr);

    Q_INVOKABLE static QString initials(const QString &name);
    Q_INVOKABLE static QString gradient(const QString &name);
    Q_INVOKABLE static QString badgeText(qint64 count);
    // The chat folders in their order as {id, name, emoji, unread, selected}.
    // The built-in folder's name in the interface language: `localeRev` brings a language switch.
    Q_INVOKABLE static QVariantList folderRows(state::AppState *app, quint64 rev, quint64 localeRev = 0);
    // What the guild menu offers: {settings, createItems, deleteGuild}, and the guild's public tag (for the
    // invite dialog; empty when it has none).
    Q_INVOKABLE static QVariantMap guildMenu(state::AppState *app, const QString &guildId, quint64 rev);
    // The permission rows with their group, title, hint, bit and whether `mask` holds the bit.
    Q_INVOKABLE static QVariantList permissionRows(qint64 mask);
    Q_INVOKABLE static qint64 toggledMask(qint64 mask, qint64 bit);
    // A text made safe for styled text.
    Q_INVOKABLE static QString escaped(const QString &text) { return text.toHtmlEscaped(); }

signals:
    // Requests for the guild dialogs from anywhere in the guild views; the overlay answers them.
    void createChannelRequested(const QString &guildId, const QString &categoryId);
    void createCategoryRequested(const QString &guildId);
    void inviteRequested(const QString &guildId, const QString &guildName, const QString &guildTag);
    void deleteChannelRequested(const QString &guildId, const QString &channelId, const QString &channelName);
};

} // namespace guilds
