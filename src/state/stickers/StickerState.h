#pragma once

#include "models/CustomEmoji.h"
#include "models/CustomSticker.h"
#include "models/MediaFile.h"
#include "models/StickerPack.h"
#include "state/stores/OverlayState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace state {

class StateContext;
class StickerBackend;

// The sticker format a picked file becomes ("image", "svg", "lottie"), or empty when it is none of them:
// by the name's extension first, then by the bytes (a HEIC brand, a picture the readers recognise).
QString stickerFileFormat(const QString &name, const QString &mime, const QByteArray &bytes);

// The user's stickers with their packs, custom emoji, recently used emoji and the own emoji status: read
// back from the account's preferences when an account is chosen (the built-in set always first), changed
// by the sticker screens, and synchronised with the account's settings text on the service, where only
// hosted content and small inline SVG travel (inline rasters and animations are uploaded first).
class StickerState : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QStringList recentEmoji READ recentEmoji NOTIFY recentEmojiChanged)
    Q_PROPERTY(bool stickersRestored READ stickersRestored NOTIFY stickersChanged)
    Q_PROPERTY(QString activePackId READ activePackId NOTIFY stickersChanged)
    Q_PROPERTY(bool hasOwnPacks READ hasOwnPacks NOTIFY stickersChanged)
    Q_PROPERTY(QString emojiStatus READ emojiStatus NOTIFY emojiStatusChanged)
    // The custom emoji as the picker shows them: id, format, data, name.
    Q_PROPERTY(QVariantList customEmojiList READ customEmojiList NOTIFY customEmojiChanged)
    // The status picker's popular glyphs, in their order.
    Q_PROPERTY(QStringList popularStatuses READ popularStatuses CONSTANT)
    Q_PROPERTY(bool stickerPanelOpen READ stickerPanelOpen WRITE setStickerPanelOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool stickerManagerOpen READ stickerManagerOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool stickerCreateOpen READ stickerCreateOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool emojiStatusPickerOpen READ emojiStatusPickerOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool emojiCreateOpen READ emojiCreateOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool packSheetOpen READ packSheetOpen NOTIFY packSheetChanged)
public:
    static constexpr int kMaxRecentEmoji = 24;
    static inline const QString kBuiltInPrefix = QStringLiteral("tlk_");
    static inline const QString kBuiltInPackId = QStringLiteral("talvik");
    static inline const QString kSettingsKey = QStringLiteral("settings.blob");

    // Registers its four overlays (manager, pack creator, status picker, emoji creator) when given.
    explicit StickerState(StateContext &ctx, OverlayState *overlays = nullptr, QObject *parent = nullptr);
    ~StickerState() override;

    void setBackend(StickerBackend *backend) { m_backend = backend; }
    StickerBackend *backend() const { return m_backend; }

    const std::vector<model::CustomSticker> &customStickers() const { return m_stickers; }
    const std::vector<model::StickerPack> &stickerPacks() const { return m_packs; }
    const std::vector<model::CustomEmoji> &customEmojis() const { return m_emoji; }
    // Whether the custom-emoji list is complete enough to publish.
    bool customEmojiKnown() const { return m_emojiKnown; }
    const QStringList &recentEmoji() const { return m_recent; }
    bool stickersRestored() const { return m_restored; }
    const QString &activePackId() const { return m_activePackId; }
    const QString &emojiStatus() const { return m_emojiStatus; }
    QVariantList customEmojiList() const;
    static QStringList popularStatuses();

    // The emoji just used goes first (once), at most 24 are kept, and the list is saved.
    Q_INVOKABLE void pushRecentEmoji(const QString &emoji);

    // Reads the chosen account's stickers, packs, custom emoji, recent emoji and emoji status.
    void restore();
    void clearSession();

    // --- Collection and packs.
    // Files to stickers of the pack: raster (normalised on a worker), SVG (sanitised) or Lottie (".tgs"
    // unpacked); the number added. Toasts what happened.
    QCoro::Task<int> addStickersFromFiles(QList<model::MediaFile> files, QString packId);
    model::StickerPack createStickerPack(const QString &name);
    // None (and no pack) when no file gave a sticker.
    QCoro::Task<std::optional<model::StickerPack>> createPackWithStickers(QString name, QList<model::MediaFile> files);
    Q_INVOKABLE void deleteStickerPack(const QString &packId);
    Q_INVOKABLE void renameStickerPack(const QString &packId, const QString &name);
    Q_INVOKABLE void setActivePack(const QString &packId);
    Q_INVOKABLE void moveStickerToPack(const QString &stickerId, const QString &packId);
    Q_INVOKABLE void removeCustomSticker(const QString &stickerId);
    std::optional<model::CustomSticker> packCover(const model::StickerPack &pack) const;
    std::vector<model::CustomSticker> stickersInPack(const QString &packId) const;
    std::vector<model::CustomSticker> orphanStickers() const;
    bool hasOwnPacks() const;
    Q_INVOKABLE bool ownsSticker(const QString &stickerId) const;
    std::optional<model::StickerPack> packById(const QString &packId) const;
    std::optional<model::CustomSticker> stickerById(const QString &stickerId) const;
    // Saving a sticker seen in a message: its content is checked again (caps, addresses) before it is
    // stored; false when owned already or refused.
    bool addStickerToCollection(const model::CustomSticker &sticker);
    // Appends unless a sticker with the id exists (then nothing at all).
    void addCustomSticker(const model::CustomSticker &sticker);
    // Puts hosted data in place of the sticker's inline data, found by id; false when it is gone or its
    // data changed meanwhile.
    bool adoptHostedData(const QString &stickerId, const QString &oldData, const QString &hostedData);

    // --- Custom emoji and the emoji status.
    model::CustomEmoji createCustomEmoji(const QString &format, const QString &data, const QString &name);
    Q_INVOKABLE void removeCustomEmoji(const QString &id);
    std::optional<model::CustomEmoji> customEmojiById(const QString &id) const;
    Q_INVOKABLE void setEmojiStatus(const QString &status);
    Q_INVOKABLE void clearEmojiStatus() { setEmojiStatus(QString()); }

    // --- Overlays.
    bool stickerPanelOpen() const { return m_panelOpen; }
    void setStickerPanelOpen(bool open);
    // Escape over the window: closes the panel when it is open; false when it was not.
    Q_INVOKABLE bool closePanel();
    bool stickerManagerOpen() const { return m_managerOpen; }
    bool stickerCreateOpen() const { return m_createOpen; }
    bool emojiStatusPickerOpen() const { return m_statusPickerOpen; }
    bool emojiCreateOpen() const { return m_emojiCreateOpen; }
    Q_INVOKABLE void openStickerManager();
    Q_INVOKABLE void openStickerCreate();
    Q_INVOKABLE void openEmojiStatusPicker();
    Q_INVOKABLE void openEmojiCreate();
    Q_INVOKABLE void closeStickerManager();
    Q_INVOKABLE void closeStickerCreate();
    Q_INVOKABLE void closeEmojiStatusPicker();
    Q_INVOKABLE void closeEmojiCreate();
    // The pack sheet of a sticker tapped in a message (a "cst:" text or the record); neither Escape nor
    // the back action closes it. False when the text is no sticker.
    Q_INVOKABLE bool showStickerPackSheet(const QString &wire);
    void showStickerPackSheet(const model::CustomSticker &sticker);
    Q_INVOKABLE void closeStickerPackSheet();
    bool packSheetOpen() const { return m_packSheet.has_value(); }
    const std::optional<model::CustomSticker> &packSheetSticker() const { return m_packSheet; }
    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

    // --- Synchronisation with the account's settings text.
    // Merges a server "stickers" value: the server wins, unpublished local stickers stay, hosted ones the
    // server no longer lists go, stickers naming a missing pack get one. A value that is not an object
    // changes nothing.
    void applyStickerCatalog(const model::Json &value);
    // Merges a server "emojis" value; local emoji that cannot travel yet stay.
    void applyEmojiCatalog(const model::Json &value);
    // Reads a settings text: its emoji status, custom emoji and stickers. Never throws.
    void applySettingsJson(const QString &text);
    // The settings text with the current status, custom emoji and (when asked) stickers; the other keys
    // of the stored text are kept as they are.
    QString settingsJson(bool includeStickers = true) const;
    // Writes the settings text locally and, when signed in and restored, pushes it. Pushes go one at a
    // time: a save during a push waits for it and sends the newest text, so an older one never lands last.
    QCoro::Task<> saveSettings();
    // The settings topic's keys ("notif" ... "appearance"), which lead the text, and their reader.
    void setSettingsHooks(std::function<model::Json()> base, std::function<void(const model::Json &)> apply);
    // Fetches and applies the server copy, then hosts and publishes what is pending.
    QCoro::Task<> loadServerSettings();
    // One run at a time; requests during a run are coalesced into one more run after it.
    QCoro::Task<> syncStickersToCloud();
    QCoro::Task<> hostPendingStickers();
    QCoro::Task<std::optional<model::CustomSticker>> hostStickerData(model::CustomSticker sticker);
    QCoro::Task<> syncCustomEmoji();
    // Stores the user's stickers and packs, then starts a sync.
    void saveStickers();
    int syncRuns() const { return m_syncRuns; }
    bool syncRunning() const { return m_syncRunning; }

    QString newStickerId();
    QString newPackId() const;
    QString newEmojiId();

signals:
    void stickersChanged();
    void customEmojiChanged();
    void recentEmojiChanged();
    void emojiStatusChanged();
    void overlaysChanged();
    void packSheetChanged();

private:
    void restoreStickers();
    void restoreCustomEmoji();
    void restoreRecentEmoji();
    void restoreSettings();
    void storeLocally();
    void saveEmoji();
    void addOrphanPacks();
    void detachSave();
    void detachEmojiSync();

    StateContext &m_ctx;
    StickerBackend *m_backend = nullptr;
    std::vector<model::CustomSticker> m_stickers;
    std::vector<model::StickerPack> m_packs;
    std::vector<model::CustomEmoji> m_emoji;
    bool m_emojiKnown = false;
    QStringList m_recent;
    bool m_restored = false;
    QString m_activePackId;
    QString m_emojiStatus;
    quint64 m_stickerSeq = 0;
    quint64 m_emojiSeq = 0;
    bool m_syncRunning = false;
    bool m_syncAgain = false;
    bool m_pushPending = false;
    bool m_pushing = false;
    std::optional<QString> m_nextPush;
    std::function<model::Json()> m_settingsBase;
    std::function<void(const model::Json &)> m_settingsApply;
    int m_syncRuns = 0;
    quint64 m_generation = 0; // raised at sign-out: work of the old account drops its results
    bool m_panelOpen = false;
    bool m_managerOpen = false;
    bool m_createOpen = false;
    bool m_statusPickerOpen = false;
    bool m_emojiCreateOpen = false;
    std::optional<model::CustomSticker> m_packSheet;
};

} // namespace state
