#pragma once

#include "models/MediaFile.h"

#include <QList>
#include <QString>

namespace state {

class ComposerState;
class StateContext;
class StickerState;

// The bot that lives in the client: what the user sends into a bot chat (SVG and Lottie files, SVG code as
// text) becomes stickers of the user's active pack, answered by local bot messages that never reach the
// service. The stickers are the user's own: the texts say so.
class StickerBot
{
public:
    static const QStringList &helpKeywords();
    static bool isHelpKeyword(const QString &text);
    static bool looksLikeSvg(const QString &text);
    static QString helpText();
    static QString successText(int count);
    static QString whereText(const QString &packName);
    static QString failureText();

    // Answers one message of the user in the bot chat.
    static void onUserMessage(StateContext &ctx, StickerState &stickers, ComposerState &composer, const QString &chatId,
        const QString &text, const QList<model::MediaFile> &files);
};

} // namespace state
