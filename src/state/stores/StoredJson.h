#pragma once

#include "models/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace state {

class AccountPrefs;

// The account's small local stores (folders, tags, recents, stickers) each keep one JSON text under a key.

// Reads one stored JSON text of the account; none when missing, empty or not JSON.
std::optional<model::Json> readStoredJson(const AccountPrefs &prefs, const QString &key);
void writeStoredJson(AccountPrefs &prefs, const QString &key, const model::Json &value);

// The text elements of a stored JSON list, others skipped; empty for anything else.
QStringList loadStoredTextList(const AccountPrefs &prefs, const QString &key);
void saveStoredTextList(AccountPrefs &prefs, const QString &key, const QStringList &texts);

} // namespace state
