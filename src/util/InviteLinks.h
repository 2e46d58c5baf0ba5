#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace util {

// The service's own web hosts on which invite links are recognised (the configured host is added to them).
QStringList talvikFixedHosts();

// Host of the links the system writes: the configured service host, else the default web host.
QString talvikLinkHost();

// Invite-link pattern: web form on a known host (group 1) or "talvik://join/" (group 2).
const QRegularExpression &talvikLinkRe();

std::optional<QString> talvikSlugIn(const QString &text);
QString talvikLink(const QString &slug);
QString talvikLinkShort(const QString &slug);

// The user id of a profile link "talvik://user/<id>" (what a QR card of a profile without a handle holds),
// the whole trimmed text being the link; none for any other text.
std::optional<QString> talvikUserIdIn(const QString &text);

// Cheap pre-test before running the pattern; never false for a text the pattern matches.
bool mightContainTalvikLink(const QString &text);

} // namespace util
