#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("state/guilds/GuildVoice.h")

namespace state {
class AppState;
class GuildVoice;
} // namespace state

namespace guilds {

// The voice views' rules: a guild's accent colours, the stage's column count and who shares the screen.
class VoiceLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The guild's accent text as a colour when it is "#" and six hexadecimal digits, else the theme accent.
    Q_INVOKABLE static QColor accent(const QString &guildAccent, const QColor &themeAccent);
    // The accent at alpha 0.16 in the dark theme, 0.12 in the light one.
    Q_INVOKABLE static QColor accentSoft(const QColor &accent, bool dark);
    // The accent mixed with white by 0.3 in the dark theme, with black by 0.12 in the light one.
    Q_INVOKABLE static QColor accentText(const QColor &accent, bool dark);
    // Stage columns: one for at most one member, two for two to four, three from five on.
    Q_INVOKABLE static int tileColumns(int members);
    // The member whose screen the stage shows: the first one marked streaming, else the one whose user id is
    // the room's sharer identity (a share the room reports before the voice state says so); empty: none.
    Q_INVOKABLE static QVariantMap sharer(const QVariantList &members, const QString &roomSharerIdentity);
    // The identity of the first participant of the call room that shares a screen, own one included; empty
    // without a room or a share.
    Q_INVOKABLE static QString roomSharer(QObject *room);
    // The window's guild voice side; none before the session made it.
    Q_INVOKABLE static state::GuildVoice *voiceOf(state::AppState *app);
    // A channel's name, empty when no loaded guild has it.
    Q_INVOKABLE static QString channelName(state::AppState *app, const QString &channelId);
    // A guild's accent text, empty without one.
    Q_INVOKABLE static QString guildAccentOf(state::AppState *app, const QString &guildId);
};

} // namespace guilds
