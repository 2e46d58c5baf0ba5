/*
 * Writes the signed-in account as JSON and makes altered copies of it. Identity, profile texts and
 * most flags are written even when empty or false, while staff mask, verification, extra usernames
 * and restrictions appear only when set.
 */
#include "models/AuthUser.h"

namespace model {

Json AuthUser::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["name"] = jsonText(name);
    json["email"] = jsonText(email);
    json["avatar"] = jsonText(avatar);
    json["initials"] = jsonText(initials);
    json["totpEnabled"] = totpEnabled;
    json["isAdmin"] = isAdmin;
    // A missing key stands for 0, so an account that is not staff has no staffMask at all.
    if (staffMask != 0)
        json["staffMask"] = staffMask;
    json["bio"] = jsonText(bio);
    json["username"] = jsonText(username);
    json["avatarUrl"] = jsonText(avatarUrl);
    json["bannerUrl"] = jsonText(bannerUrl);
    json["collectible"] = collectible;
    json["banner"] = jsonText(banner);
    json["profileAccent"] = jsonText(profileAccent);
    if (verified)
        json["verified"] = true;
    if (!usernames.isEmpty())
        json["usernames"] = jsonTextList(usernames);
    if (writeUntil != 0)
        json["writeUntil"] = writeUntil;
    if (banUntil != 0)
        json["banUntil"] = banUntil;
    return json;
}

AuthUser AuthUser::copyWith(const Changes &changes) const
{
    AuthUser copy = *this;
    // Tests whether a value was given, not what it holds: an empty address clears the picture.
    if (changes.avatarUrl)
        copy.avatarUrl = *changes.avatarUrl;
    if (changes.totpEnabled)
        copy.totpEnabled = *changes.totpEnabled;
    return copy;
}

} // namespace model
