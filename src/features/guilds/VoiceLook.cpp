/*
 * Answers the voice views' questions about colours, layout and screen sharing without keeping
 * state. roomSharer reads an identity from the call room in the form that sharer takes as its
 * fallback. The lookups by application object accept null and then return null or an empty string,
 * so bindings can run before it exists.
 */
#include "features/guilds/VoiceLook.h"

#include "features/calls/LiveKitRoom.h"
#include "state/AppState.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"

namespace guilds {

QColor VoiceLook::accent(const QString &guildAccent, const QColor &themeAccent)
{
    // "#RRGGBB" is seven characters long; text of another length goes straight to the theme colour
    // without being parsed.
    if (guildAccent.size() == 7) {
        if (const auto parsed = state::GuildState::parseHex(guildAccent))
            return *parsed;
    }
    return themeAccent;
}

QColor VoiceLook::accentSoft(const QColor &accent, bool dark)
{
    QColor c = accent;
    c.setAlphaF(dark ? 0.16f : 0.12f);
    return c;
}

QColor VoiceLook::accentText(const QColor &accent, bool dark)
{
    const double t = dark ? 0.3 : 0.12;
    const double to = dark ? 1.0 : 0.0;
    // Moves a channel towards `to` by the share t: 0.5 becomes 0.65 in the dark theme and 0.44 in
    // the light one. The resulting colour is opaque, whatever the accent's alpha.
    auto mix = [&](double v) { return v + (to - v) * t; };
    return QColor::fromRgbF(float(mix(accent.redF())), float(mix(accent.greenF())), float(mix(accent.blueF())));
}

int VoiceLook::tileColumns(int members)
{
    return members <= 1 ? 1 : (members <= 4 ? 2 : 3);
}

QVariantMap VoiceLook::sharer(const QVariantList &members, const QString &roomSharerIdentity)
{
    // A full pass for the streaming mark comes first, so a marked member late in the list still
    // beats an earlier one who merely matches the room's identity.
    for (const QVariant &m : members) {
        const QVariantMap member = m.toMap();
        if (member.value(QStringLiteral("streaming")).toBool())
            return member;
    }
    // Without this, an empty identity would match a member entry that has no userId.
    if (roomSharerIdentity.isEmpty())
        return {};
    for (const QVariant &m : members) {
        const QVariantMap member = m.toMap();
        if (member.value(QStringLiteral("userId")).toString() == roomSharerIdentity)
            return member;
    }
    return {};
}

QString VoiceLook::roomSharer(QObject *room)
{
    // The cast gives null for a null object as well as for one of another type, and both end in an
    // empty identity.
    const auto *call = qobject_cast<calls::LiveKitRoom *>(room);
    const rtc::Participant *sharer = call ? call->anyScreenSharer() : nullptr;
    return sharer ? sharer->identity() : QString();
}

state::GuildVoice *VoiceLook::voiceOf(state::AppState *app)
{
    return app ? state::GuildVoice::of(app->guilds()) : nullptr;
}

QString VoiceLook::channelName(state::AppState *app, const QString &channelId)
{
    if (!app || channelId.isEmpty())
        return {};
    const auto channel = app->guilds()->channelById(channelId);
    return channel ? channel->name : QString();
}

QString VoiceLook::guildAccentOf(state::AppState *app, const QString &guildId)
{
    if (!app || guildId.isEmpty())
        return {};
    const model::Guild *guild = app->guilds()->guildById(guildId);
    return guild ? guild->accent : QString();
}

} // namespace guilds
