#pragma once

#include "models/CustomEmoji.h"
#include "models/CustomSticker.h"
#include "models/StickerPack.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

class StateContext;

// The user's stickers with their packs, custom emoji and recently used emoji, as the sticker panel offers
// them: read back from the account's preferences when an account is chosen, the built-in set always first.
class StickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QStringList recentEmoji READ recentEmoji NOTIFY recentEmojiChanged)
    Q_PROPERTY(bool stickersRestored READ stickersRestored NOTIFY stickersChanged)
public:
    static constexpr int kMaxRecentEmoji = 24;

    explicit StickerState(StateContext &ctx, QObject *parent = nullptr);

    const std::vector<model::CustomSticker> &customStickers() const { return m_stickers; }
    const std::vector<model::StickerPack> &stickerPacks() const { return m_packs; }
    const std::vector<model::CustomEmoji> &customEmojis() const { return m_emoji; }
    // Whether stored custom emoji were found (a later sync may then trust the local list).
    bool customEmojiKnown() const { return m_emojiKnown; }
    const QStringList &recentEmoji() const { return m_recent; }
    bool stickersRestored() const { return m_restored; }

    // The emoji just used goes first (once), at most 24 are kept, and the list is saved.
    Q_INVOKABLE void pushRecentEmoji(const QString &emoji);

    // Reads the chosen account's stickers, packs, custom emoji and recent emoji.
    void restore();
    void clearSession();

signals:
    void stickersChanged();
    void customEmojiChanged();
    void recentEmojiChanged();

private:
    void restoreStickers();
    void restoreCustomEmoji();
    void restoreRecentEmoji();

    StateContext &m_ctx;
    std::vector<model::CustomSticker> m_stickers;
    std::vector<model::StickerPack> m_packs;
    std::vector<model::CustomEmoji> m_emoji;
    bool m_emojiKnown = false;
    QStringList m_recent;
    bool m_restored = false;
};

} // namespace state
