#pragma once

#include "features/conversation/FileOpen.h"
#include "models/MediaFile.h"
#include "models/Message.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace chat {

// What decides which rows the message menu shows.
struct MsgMenuFacts
{
    bool mine = false; // the menu's own flag
    bool hasText = false;
    bool selection = false; // text is selected in the message list (not only spaces)
    bool canPin = false;
    bool saveables = false;
    bool images = false;
    bool documents = false;
    bool translationShown = false;
    bool translateAvailable = false;
    bool savedChat = false;
    bool out = false;
    bool system = false;
    bool hasId = false;
    // Refused by the service or cut off on its way: never sent, so only what mends or drops it applies.
    bool failed = false;
    bool retryable = false; // a retry sends it again
    bool editableBeforeRetry = false; // a text whose retry may send an edited text
};

// The row keys of the message menu in order; "divider" stands for the line before "select".
QStringList messageMenuRows(const MsgMenuFacts &facts);
// The row's label, untranslated.
QString messageMenuLabel(const QString &key, bool translationShown = false);

// The files "Сохранить как…" offers: media with bytes or an address, then a voice note and a round video.
QList<model::MediaFile> saveableFiles(const model::Message &message);
// A file name from a media address: its last path segment when it has an extension, else the fallback with
// ".webm".
QString mediaName(const QString &url, const QString &fallback);
// The toast after saving: one saved, several, none saved but some failed, or none.
QString saveToast(int saved, int failed);
// A name the save dialog may suggest.
using conversation::safeFileName;

// The strip's quick reactions and the full list (the quick ones first).
const QStringList &quickReactions();
const QStringList &allReactions();

} // namespace chat
