/*
 * Holds one account's stickers, packs, custom emoji, recent emoji and emoji status in memory,
 * together with the open flags of the sticker screens. restore() fills the lists from the
 * account's preferences after construction, and clearSession() empties them again without touching
 * what is stored. A change to the collection follows one path: edit the vector, call
 * saveStickers(), then emit stickersChanged, so listeners read the new state. Emoji changes do the
 * same with saveEmoji() and customEmojiChanged. Lookups return copies, so editing a returned pack
 * or sticker has no effect on the collection.
 */
#include "state/stickers/StickerState.h"

#include "data/DefaultStickers.h"
#include "data/SeedData.h"
#include "l10n/L10n.h"
#include "services/stickers/StickerContent.h"
#include "state/StateContext.h"
#include "state/stickers/EmojiStore.h"
#include "state/stickers/RecentEmojiStore.h"
#include "state/stickers/StickerPorts.h"
#include "state/stickers/StickerStore.h"

#include <QDateTime>
#include <QSet>
#include <QVariantMap>

namespace state {

namespace {

std::vector<model::StickerPack> seedPacks()
{
    // The list needs a name: begin() and end() must come from the same object, and two calls would
    // give two separate lists.
    const QList<model::StickerPack> seed = data::seedStickerPacks();
    return {seed.begin(), seed.end()};
}

// The clock ticks in milliseconds, so the last three digits are zero: 1700000000123 ms gives
// 1700000000123000. Ids made within the same millisecond therefore share this number and need
// something more to differ.
qint64 nowMicros()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

} // namespace

// The packs start as the seed packs, so the pack list has its defaults even before restore() has
// run.
StickerState::StickerState(StateContext &ctx, OverlayState *overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_packs(seedPacks())
{
    // Without an OverlayState the flags and their signal still work, but nothing outside asks
    // through overlayOpen() or closeOverlay(). The sticker panel is not among the registered ranks
    // and closes through closePanel().
    if (overlays) {
        for (Overlay rank :
            {Overlay::EmojiCreate, Overlay::EmojiStatusPicker, Overlay::StickerCreate, Overlay::StickerManager})
            overlays->addOverlay(rank, this);
        // Signal to signal: each overlaysChanged emitted here is passed on as the shared one, so
        // the methods below emit only their own.
        connect(this, &StickerState::overlaysChanged, overlays, &OverlayState::overlaysChanged);
    }
}

StickerState::~StickerState() = default;

void StickerState::restore()
{
    // The stickers come first because this step sets m_restored, which a push of the settings
    // depends on.
    restoreStickers();
    restoreCustomEmoji();
    restoreRecentEmoji();
    restoreSettings();
    // A save made before the restore ended is repeated, now with the stickers.
    if (m_pushPending) {
        // Cleared before the save starts, so that a save which has to wait again can set it anew.
        m_pushPending = false;
        detachSave();
    }
}

void StickerState::restoreStickers()
{
    const AccountPrefs &prefs = m_ctx.accountPrefs();
    // A missing or empty stored list counts as nothing stored and leaves the current value, which
    // for the packs means the seed packs.
    if (auto stored = StickerStore::loadStickers(prefs); stored && !stored->empty())
        m_stickers = std::move(*stored);
    if (auto stored = StickerStore::loadPacks(prefs); stored && !stored->empty())
        m_packs = std::move(*stored);
    // The built-in stickers every client ships come first, once.
    QSet<QString> present;
    // storeLocally() leaves the built-in stickers out, so they normally have to be added back
    // here. The id check makes a second restore add nothing and lets a sticker already in the list
    // keep its place.
    for (const auto &s : m_stickers)
        present.insert(s.id);
    std::vector<model::CustomSticker> builtIn;
    for (const auto &s : data::DefaultStickers::instance().ensureLoaded()) {
        if (!present.contains(s.id))
            builtIn.push_back(s);
    }
    // Inserted as one block to keep the built-in order; inserting a, b, c at the front one by one
    // would give c, b, a.
    m_stickers.insert(m_stickers.begin(), builtIn.begin(), builtIn.end());
    const bool hasPack = std::any_of(
        m_packs.begin(), m_packs.end(), [&](const model::StickerPack &p) { return p.id == kBuiltInPackId; });
    // Only the built-in pack is put back when the stored list lacks it. Other seed packs absent
    // from a stored list stay absent.
    if (!hasPack) {
        for (const auto &p : seedPacks()) {
            if (p.id == kBuiltInPackId)
                m_packs.insert(m_packs.begin(), p);
        }
    }
    // Set before the signal, because stickersRestored is announced by stickersChanged and its
    // readers look at the flag then.
    m_restored = true;
    emit stickersChanged();
}

void StickerState::restoreCustomEmoji()
{
    // An absent or empty list leaves m_emojiKnown false, so having found nothing is not taken for
    // a complete, empty list that could be published.
    auto stored = EmojiStore::load(m_ctx.accountPrefs());
    if (!stored || stored->empty())
        return;
    m_emojiKnown = true;
    m_emoji = std::move(*stored);
    emit customEmojiChanged();
}

void StickerState::restoreRecentEmoji()
{
    // What was used before the account was known stays first; the stored list follows.
    QStringList merged = m_recent;
    // With [A] in memory and [B, A, C] stored the result is [A, B, C]. If memory already holds 24
    // entries, none of the stored ones is taken. The merged list is not written back here; the
    // next pushRecentEmoji() does that.
    for (const QString &e : RecentEmojiStore::load(m_ctx.accountPrefs())) {
        if (merged.size() >= kMaxRecentEmoji)
            break;
        if (!e.isEmpty() && !merged.contains(e))
            merged << e;
    }
    if (merged == m_recent)
        return;
    m_recent = merged;
    emit recentEmojiChanged();
}

void StickerState::pushRecentEmoji(const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    QStringList next = m_recent;
    // Removing before prepending moves a known emoji instead of repeating it: C pushed onto [A, B,
    // C] gives [C, A, B]. A new emoji on a full list of 24 drops the oldest.
    next.removeAll(emoji);
    next.prepend(emoji);
    while (next.size() > kMaxRecentEmoji)
        next.removeLast();
    if (next != m_recent) {
        m_recent = next;
        emit recentEmojiChanged();
    }
    // Saved even when the order did not change, which also stores a list merged by
    // restoreRecentEmoji().
    RecentEmojiStore::save(m_ctx.accountPrefs(), m_recent);
}

void StickerState::clearSession()
{
    // Raised before anything is cleared, so that work begun for the old account can tell its
    // results no longer belong here.
    ++m_generation;
    m_stickers.clear();
    m_packs = seedPacks();
    m_emoji.clear();
    m_emojiKnown = false;
    m_recent.clear();
    m_restored = false;
    m_activePackId.clear();
    m_emojiStatus.clear();
    closeStickerPackSheet();
    m_syncRunning = false;
    m_syncAgain = false;
    m_pushPending = false;
    // The flags are reset directly rather than through the close methods, so the overlays announce
    // one change at the end instead of one for each.
    m_panelOpen = m_managerOpen = m_createOpen = m_statusPickerOpen = m_emojiCreateOpen = false;
    emit stickersChanged();
    emit customEmojiChanged();
    emit recentEmojiChanged();
    emit emojiStatusChanged();
    emit overlaysChanged();
}

// --- Ids.

QString StickerState::newStickerId()
{
    // The counter separates ids from the same millisecond: st_1700000000123000_0 is followed by
    // st_1700000000123000_1. It is not reset by clearSession().
    return QStringLiteral("st_%1_%2").arg(nowMicros()).arg(m_stickerSeq++);
}

// Has no counter, so two calls in one millisecond return the same id. A caller must check it
// against the existing packs, as createStickerPack() does.
QString StickerState::newPackId() const
{
    return QStringLiteral("pack_%1").arg(nowMicros());
}

QString StickerState::newEmojiId()
{
    return QStringLiteral("ce_%1_%2").arg(nowMicros()).arg(m_emojiSeq++);
}

// --- Collection and packs.

void StickerState::storeLocally()
{
    // The built-in stickers ship with the client and are added again by restoreStickers(), so only
    // the others are written. The packs are written whole, the built-in one included.
    std::vector<model::CustomSticker> own;
    for (const auto &s : m_stickers) {
        if (!s.id.startsWith(kBuiltInPrefix))
            own.push_back(s);
    }
    StickerStore::saveStickers(m_ctx.accountPrefs(), own);
    StickerStore::savePacks(m_ctx.accountPrefs(), m_packs);
}

model::StickerPack StickerState::createStickerPack(const QString &name)
{
    model::StickerPack pack;
    pack.id = newPackId();
    // Two packs made within one microsecond still get their own ids.
    while (packById(pack.id))
        pack.id += QLatin1Char('_');
    pack.name = name.trimmed().isEmpty() ? QStringLiteral("Новый набор") : name.trimmed();
    // Added only after the id check, since packById() searches this same vector. The returned pack
    // is a snapshot that later renames or cover changes do not reach.
    m_packs.push_back(pack);
    m_activePackId = pack.id;
    saveStickers();
    emit stickersChanged();
    return pack;
}

QCoro::Task<std::optional<model::StickerPack>> StickerState::createPackWithStickers(
    QString name, QList<model::MediaFile> files)
{
    // The object may be destroyed while the files are being read. The guard has to be tested after
    // the co_await and before any member is used.
    QPointer self(this);
    // The pack must exist before its stickers, which name it by id. It is therefore saved and
    // active while the files load, and is deleted again below when none of them gave a sticker.
    model::StickerPack pack = createStickerPack(name);
    const int added = co_await addStickersFromFiles(std::move(files), pack.id);
    if (!self)
        co_return std::nullopt;
    if (added > 0) {
        // The first sticker of this pack added now is its cover.
        for (const auto &s : m_stickers) {
            if (s.pack == pack.id) {
                pack.coverStickerId = s.id;
                break;
            }
        }
        // Looked up again by id, because the local pack is a copy and the vector may have changed
        // during the wait.
        for (auto &p : m_packs) {
            if (p.id == pack.id)
                p.coverStickerId = pack.coverStickerId;
        }
        saveStickers();
        emit stickersChanged();
        co_return pack;
    }
    deleteStickerPack(pack.id);
    co_return std::nullopt;
}

void StickerState::deleteStickerPack(const QString &packId)
{
    const auto it
        = std::find_if(m_packs.begin(), m_packs.end(), [&](const model::StickerPack &p) { return p.id == packId; });
    if (it == m_packs.end())
        return;
    m_packs.erase(it);
    // The stickers go with their pack instead of becoming orphans.
    std::erase_if(m_stickers, [&](const model::CustomSticker &s) { return s.pack == packId; });
    // Deleting the active pack activates the first remaining one, or none when the list is now
    // empty; deleting another pack leaves the choice alone.
    if (m_activePackId == packId)
        m_activePackId = m_packs.empty() ? QString() : m_packs.front().id;
    saveStickers();
    emit stickersChanged();
}

void StickerState::renameStickerPack(const QString &packId, const QString &name)
{
    const QString trimmed = name.trimmed();
    for (auto &p : m_packs) {
        if (p.id != packId)
            continue;
        // A blank or unchanged name ends here without a save or a signal.
        if (trimmed.isEmpty() || trimmed == p.name)
            return;
        p.name = trimmed;
        saveStickers();
        emit stickersChanged();
        return;
    }
}

void StickerState::setActivePack(const QString &packId)
{
    if (packId == m_activePackId)
        return;
    // The active pack is not part of what storeLocally() writes, so this only signals and does not
    // save.
    m_activePackId = packId;
    emit stickersChanged();
}

void StickerState::moveStickerToPack(const QString &stickerId, const QString &packId)
{
    for (auto &s : m_stickers) {
        if (s.id != stickerId)
            continue;
        if (s.pack == packId)
            return;
        // The target pack is not looked up; a sticker given an unknown pack id shows up in
        // orphanStickers().
        s.pack = packId;
        saveStickers();
        emit stickersChanged();
        return;
    }
}

void StickerState::removeCustomSticker(const QString &stickerId)
{
    // An unknown id erases nothing and so causes no save. A pack may still name the removed
    // sticker as its cover, which packCover() copes with.
    if (std::erase_if(m_stickers, [&](const model::CustomSticker &s) { return s.id == stickerId; }) == 0)
        return;
    saveStickers();
    emit stickersChanged();
}

std::optional<model::CustomSticker> StickerState::packCover(const model::StickerPack &pack) const
{
    if (pack.coverStickerId) {
        // The chosen cover counts only while it exists and still belongs to this pack. After it is
        // moved or removed, the pack's first sticker stands in, and an empty pack has no cover.
        if (auto cover = stickerById(*pack.coverStickerId); cover && cover->pack == pack.id)
            return cover;
    }
    for (const auto &s : m_stickers) {
        if (s.pack == pack.id)
            return s;
    }
    return std::nullopt;
}

std::vector<model::CustomSticker> StickerState::stickersInPack(const QString &packId) const
{
    std::vector<model::CustomSticker> out;
    for (const auto &s : m_stickers) {
        if (s.pack == packId)
            out.push_back(s);
    }
    return out;
}

std::vector<model::CustomSticker> StickerState::orphanStickers() const
{
    std::vector<model::CustomSticker> out;
    for (const auto &s : m_stickers) {
        if (!packById(s.pack))
            out.push_back(s);
    }
    return out;
}

bool StickerState::hasOwnPacks() const
{
    return std::any_of(m_packs.begin(), m_packs.end(), [](const auto &p) { return p.id != kBuiltInPackId; });
}

bool StickerState::ownsSticker(const QString &stickerId) const
{
    return stickerById(stickerId).has_value();
}

std::optional<model::StickerPack> StickerState::packById(const QString &packId) const
{
    for (const auto &p : m_packs) {
        if (p.id == packId)
            return p;
    }
    return std::nullopt;
}

std::optional<model::CustomSticker> StickerState::stickerById(const QString &stickerId) const
{
    for (const auto &s : m_stickers) {
        if (s.id == stickerId)
            return s;
    }
    return std::nullopt;
}

bool StickerState::addStickerToCollection(const model::CustomSticker &sticker)
{
    // An owned sticker returns before the content check and without a toast.
    if (ownsSticker(sticker.id))
        return false;
    // Another user's content: the same caps and address rules as when it was drawn.
    const QString base = m_backend ? m_backend->serviceBase() : QString();
    const services::CheckedSticker checked = services::checkStickerContent(sticker, base);
    if (!checked.sticker) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
        return false;
    }
    // Without its pack the sticker would be an orphan. A sticker of the unknown pack "cats"
    // creates a pack whose id and name are both "cats". No signal is needed here, as
    // addCustomSticker() emits one for both changes.
    if (!checked.sticker->pack.isEmpty() && !packById(checked.sticker->pack)) {
        model::StickerPack pack;
        pack.id = checked.sticker->pack;
        pack.name = checked.sticker->pack;
        m_packs.push_back(pack);
        StickerStore::savePacks(m_ctx.accountPrefs(), m_packs);
    }
    // The checked copy is stored, not the sticker passed in.
    addCustomSticker(*checked.sticker);
    m_ctx.showToast(l10n::tr(QStringLiteral("Стикер добавлен")));
    return true;
}

void StickerState::addCustomSticker(const model::CustomSticker &sticker)
{
    if (ownsSticker(sticker.id))
        return;
    m_stickers.push_back(sticker);
    saveStickers();
    emit stickersChanged();
}

bool StickerState::adoptHostedData(const QString &stickerId, const QString &oldData, const QString &hostedData)
{
    for (auto &s : m_stickers) {
        if (s.id != stickerId)
            continue;
        // oldData is the content that was uploaded; comparing it keeps a finished upload from
        // overwriting an edit made in the meantime. Nothing is saved or signalled here, so a
        // caller that needs either must do it.
        if (s.data != oldData)
            return false; // changed meanwhile: the newer content wins
        s.data = hostedData;
        return true;
    }
    return false;
}

// --- Custom emoji and status.

void StickerState::saveEmoji()
{
    EmojiStore::save(m_ctx.accountPrefs(), m_emoji);
}

model::CustomEmoji StickerState::createCustomEmoji(const QString &format, const QString &data, const QString &name)
{
    model::CustomEmoji emoji;
    emoji.id = newEmojiId();
    emoji.format = format;
    emoji.data = data;
    emoji.name = name.trimmed();
    // After a local edit the list counts as known, even if nothing was stored before, so it may be
    // published.
    m_emojiKnown = true;
    m_emoji.insert(m_emoji.begin(), emoji);
    saveEmoji();
    emit customEmojiChanged();
    detachEmojiSync();
    return emoji;
}

void StickerState::removeCustomEmoji(const QString &id)
{
    m_emojiKnown = true;
    if (std::erase_if(m_emoji, [&](const model::CustomEmoji &e) { return e.id == id; }) == 0)
        return;
    // A status may refer to a custom emoji: removing ce_5_0 clears the status "custom:ce_5_0",
    // which would otherwise point at nothing. It is cleared directly rather than through
    // setEmojiStatus(), so that one save at the end covers both changes.
    if (m_emojiStatus == QStringLiteral("custom:") + id) {
        m_emojiStatus.clear();
        emit emojiStatusChanged();
    }
    saveEmoji();
    emit customEmojiChanged();
    detachSave();
}

QVariantList StickerState::customEmojiList() const
{
    QVariantList out;
    for (const auto &e : m_emoji)
        out << QVariantMap{{QStringLiteral("id"), e.id}, {QStringLiteral("format"), e.format},
            {QStringLiteral("data"), e.data}, {QStringLiteral("name"), e.name}};
    return out;
}

QStringList StickerState::popularStatuses()
{
    // U+2764 alone may be drawn as a plain text heart; the U+FE0F after it asks for the emoji
    // form.
    return {QStringLiteral("😎"), QStringLiteral("🔥"), QStringLiteral("💜"), QStringLiteral("✨"), QStringLiteral("🚀"),
        QStringLiteral("🎧"), QStringLiteral("💻"), QStringLiteral("📚"), QStringLiteral("😴"), QStringLiteral("☕"),
        QStringLiteral("🎮"), QStringLiteral("🌙"), QStringLiteral("⚡"), QStringLiteral("🥳"),
        QStringLiteral("\u2764\uFE0F"), QStringLiteral("👑"), QStringLiteral("🍀"), QStringLiteral("🎯"),
        QStringLiteral("💡"), QStringLiteral("🌈"), QStringLiteral("🤫"), QStringLiteral("🫡"),
        QStringLiteral("🧠"), QStringLiteral("🎨")};
}

std::optional<model::CustomEmoji> StickerState::customEmojiById(const QString &id) const
{
    for (const auto &e : m_emoji) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

void StickerState::setEmojiStatus(const QString &status)
{
    // Our own status is drawn and published like anyone's: a capped text.
    if (status == m_emojiStatus || status.size() > services::kEmojiStatusMaxChars)
        return;
    m_emojiStatus = status;
    emit emojiStatusChanged();
    detachSave();
}

// --- Overlays.

bool StickerState::closePanel()
{
    if (!m_panelOpen)
        return false;
    setStickerPanelOpen(false);
    return true;
}

void StickerState::setStickerPanelOpen(bool open)
{
    if (open == m_panelOpen)
        return;
    m_panelOpen = open;
    emit overlaysChanged();
}

void StickerState::openStickerManager()
{
    // The manager and the sticker creator replace each other, and both close the panel, so at most
    // one of the three is left open.
    m_managerOpen = true;
    m_createOpen = false;
    m_panelOpen = false;
    emit overlaysChanged();
}

void StickerState::openStickerCreate()
{
    m_createOpen = true;
    m_managerOpen = false;
    m_panelOpen = false;
    emit overlaysChanged();
}

void StickerState::openEmojiStatusPicker()
{
    // Unlike the manager and the creator, this picker leaves the other overlays as they are.
    m_statusPickerOpen = true;
    emit overlaysChanged();
}

void StickerState::openEmojiCreate()
{
    m_emojiCreateOpen = true;
    emit overlaysChanged();
}

void StickerState::closeStickerManager()
{
    // Reads the old flag and clears it in one step: a second close emits nothing, and a listener
    // that closes again during the signal finds it already closed.
    if (!std::exchange(m_managerOpen, false))
        return;
    emit overlaysChanged();
}

void StickerState::closeStickerCreate()
{
    if (!std::exchange(m_createOpen, false))
        return;
    emit overlaysChanged();
}

void StickerState::closeEmojiStatusPicker()
{
    if (!std::exchange(m_statusPickerOpen, false))
        return;
    emit overlaysChanged();
}

void StickerState::closeEmojiCreate()
{
    if (!std::exchange(m_emojiCreateOpen, false))
        return;
    emit overlaysChanged();
}

bool StickerState::showStickerPackSheet(const QString &wire)
{
    // Parsed before anything changes, so a text that is no sticker leaves an open sheet as it was.
    const auto sticker = model::CustomSticker::fromWire(wire);
    if (!sticker)
        return false;
    showStickerPackSheet(*sticker);
    return true;
}

void StickerState::showStickerPackSheet(const model::CustomSticker &sticker)
{
    m_packSheet = sticker;
    emit packSheetChanged();
}

void StickerState::closeStickerPackSheet()
{
    // Lets clearSession() call this without a signal when no sheet is open.
    if (!m_packSheet)
        return;
    m_packSheet.reset();
    emit packSheetChanged();
}

bool StickerState::overlayOpen(Overlay rank) const
{
    switch (rank) {
    case Overlay::EmojiCreate:
        return m_emojiCreateOpen;
    case Overlay::EmojiStatusPicker:
        return m_statusPickerOpen;
    case Overlay::StickerCreate:
        return m_createOpen;
    case Overlay::StickerManager:
        return m_managerOpen;
    // Ranks this class did not register are reported as closed.
    default:
        return false;
    }
}

// Each close method ignores an overlay that is not open, so the rank needs no check here.
void StickerState::closeOverlay(Overlay rank)
{
    switch (rank) {
    case Overlay::EmojiCreate:
        closeEmojiCreate();
        break;
    case Overlay::EmojiStatusPicker:
        closeEmojiStatusPicker();
        break;
    case Overlay::StickerCreate:
        closeStickerCreate();
        break;
    case Overlay::StickerManager:
        closeStickerManager();
        break;
    default:
        break;
    }
}

} // namespace state
