// The synchronisation half of StickerState: the merge of the server's copy, hosting of inline content,
// and the settings text that carries the stickers, custom emoji and the emoji status.
#include "state/stickers/StickerState.h"

#include "models/MediaUrl.h"
#include "services/stickers/StickerContent.h"
#include "services/stickers/StickerRaster.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/stickers/EmojiStore.h"
#include "state/stickers/StickerPorts.h"
#include "state/stickers/StickerStore.h"
#include "util/JsonText.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcStickerSync, "app.state.stickersync")

namespace state {

namespace {

bool isBuiltIn(const model::CustomSticker &s)
{
    return s.id.startsWith(StickerState::kBuiltInPrefix);
}

// The stored settings object, or an empty one.
model::Json storedSettings(const AccountPrefs &prefs)
{
    const auto text = prefs.getString(StickerState::kSettingsKey);
    if (!text || text->isEmpty())
        return model::Json::object();
    const QByteArray utf8 = text->toUtf8();
    auto json = util::parseJsonText(std::string_view(utf8.constData(), size_t(utf8.size())));
    // Unreadable text and non-object JSON both become an empty object, so callers can search the
    // result without a check.
    return json && json->is_object() ? *json : model::Json::object();
}

} // namespace

// A QCoro task runs at once up to its first suspension, so the local write in saveSettings is done
// before this returns; only the push goes on in the background.
void StickerState::detachSave()
{
    detach(saveSettings(), QStringLiteral("StickerState"));
}

void StickerState::detachEmojiSync()
{
    detach(syncCustomEmoji(), QStringLiteral("StickerState"));
}

// Writes locally first, because the sync returns early when signed out, before the restore or
// without a backend.
void StickerState::saveStickers()
{
    storeLocally();
    detach(syncStickersToCloud(), QStringLiteral("StickerState"));
}

void StickerState::addOrphanPacks()
{
    for (const auto &s : m_stickers) {
        if (s.pack.isEmpty() || packById(s.pack))
            continue;
        model::StickerPack pack;
        pack.id = s.pack;
        pack.name = s.pack;
        m_packs.push_back(pack);
    }
}

// Rebuilds the list as built-in stickers, then the server's, then unpublished local ones. With
// built-in X, hosted A and inline B held here, a server list of C gives X, C, B.
void StickerState::applyStickerCatalog(const model::Json &value)
{
    const auto decoded = StickerStore::decodeCloud(value);
    // An undecodable catalogue leaves both lists untouched.
    if (!decoded)
        return;
    const auto &[stickers, packs] = *decoded;
    QSet<QString> serverIds;
    for (const auto &s : stickers)
        serverIds.insert(s.id);
    // Content made here and never published stays; hosted content the server dropped goes.
    std::vector<model::CustomSticker> keptLocal;
    for (const auto &s : m_stickers) {
        // Collected before the erase below, which removes these stickers too. When the server has
        // the same id, its copy wins over the inline one.
        if (!isBuiltIn(s) && !model::isHostedMediaUrl(s.data) && !serverIds.contains(s.id))
            keptLocal.push_back(s);
    }
    std::erase_if(m_stickers, [](const model::CustomSticker &s) { return !isBuiltIn(s); });
    m_stickers.insert(m_stickers.end(), stickers.begin(), stickers.end());
    m_stickers.insert(m_stickers.end(), keptLocal.begin(), keptLocal.end());
    // Own packs are replaced outright. One the server doesn't list comes back only if a remaining
    // sticker names it, through addOrphanPacks, and then under its id as name.
    std::erase_if(m_packs, [](const model::StickerPack &p) { return p.id != kBuiltInPackId; });
    for (const auto &p : packs) {
        if (!packById(p.id))
            m_packs.push_back(p);
    }
    addOrphanPacks();
    storeLocally();
}

// The server's emoji come first, followed by local ones that can't travel yet and whose id the
// server lacks. A local emoji that could travel but is absent from the server's list is dropped.
void StickerState::applyEmojiCatalog(const model::Json &value)
{
    const auto decoded = EmojiStore::decodeCloud(value);
    if (!decoded)
        return;
    QSet<QString> serverIds;
    for (const auto &e : *decoded)
        serverIds.insert(e.id);
    std::vector<model::CustomEmoji> next = *decoded;
    for (const auto &e : m_emoji) {
        if (!EmojiStore::isCloudItem(e) && !serverIds.contains(e.id))
            next.push_back(e);
    }
    m_emoji = std::move(next);
    saveEmoji();
}

// The first hook supplies the object settingsJson builds on, the second receives settings restored
// or fetched. Either may be empty; both are tested before use.
void StickerState::setSettingsHooks(std::function<model::Json()> base, std::function<void(const model::Json &)> apply)
{
    m_settingsBase = std::move(base);
    m_settingsApply = std::move(apply);
}

// Replays the locally kept settings without touching the network. A status that is unchanged or
// longer than the limit is ignored and sends no signal.
void StickerState::restoreSettings()
{
    const model::Json settings = storedSettings(m_ctx.accountPrefs());
    if (m_settingsApply && !settings.empty())
        m_settingsApply(settings);
    if (auto it = settings.find("emojiStatus"); it != settings.end() && it->is_string()) {
        const QString status = QString::fromStdString(it->get<std::string>());
        if (status != m_emojiStatus && status.size() <= services::kEmojiStatusMaxChars) {
            m_emojiStatus = status;
            emit emojiStatusChanged();
        }
    }
}

void StickerState::applySettingsJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto json = util::parseJsonText(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!json || !json->is_object())
        return;
    // Steps finished before an exception stay in effect: a throw while the emoji are merged leaves
    // the stored text and the applied settings in place.
    try {
        // The whole server copy is kept locally, so settings this client does not know travel back intact.
        model::Json merged = *json;
        // Stickers have their own stores, so a second copy in the settings text would only grow
        // stale.
        merged.erase("stickers");
        m_ctx.accountPrefs().setString(kSettingsKey, QString::fromStdString(merged.dump()));
        if (m_settingsApply)
            m_settingsApply(*json);
        if (auto it = json->find("emojiStatus"); it != json->end() && it->is_string()) {
            const QString status = QString::fromStdString(it->get<std::string>());
            if (status != m_emojiStatus && status.size() <= services::kEmojiStatusMaxChars) {
                m_emojiStatus = status;
                emit emojiStatusChanged();
            }
        }
        if (json->contains("emojis")) {
            // From now on settingsJson includes the emoji list; until the server has sent one, the
            // key is left out of what is pushed.
            m_emojiKnown = true;
            applyEmojiCatalog((*json)["emojis"]);
            emit customEmojiChanged();
        }
        if (auto it = json->find("stickers"); it != json->end() && !it->is_null()) {
            applyStickerCatalog(*it);
            emit stickersChanged();
        }
    } catch (const std::exception &e) {
        qCWarning(lcStickerSync).noquote().nospace() << "[StickerState] settings not applied: " << e.what();
    }
}

// Builds the text in layers: the hook's keys, then the keys owned here, then stored keys not yet
// present. With a base of {a:1} and a stored {a:2, b:3}, the result has a as 1 and b as 3.
QString StickerState::settingsJson(bool includeStickers) const
{
    const model::Json stored = storedSettings(m_ctx.accountPrefs());
    // The settings topic's keys lead; keys this client does not know travel on after its own.
    model::Json settings = m_settingsBase ? m_settingsBase() : model::Json::object();
    settings["emojiStatus"] = m_emojiStatus.toStdString();
    if (m_emojiKnown)
        settings["emojis"] = EmojiStore::encodeCloud(m_emoji);
    else
        settings.erase("emojis");
    if (includeStickers)
        settings["stickers"] = StickerStore::encodeCloud(m_stickers, m_packs);
    else
        settings.erase("stickers");
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Both lists are excluded by name, or an old stored copy would undo the omissions made
        // above.
        if (!settings.contains(it.key()) && it.key() != "emojis" && it.key() != "stickers")
            settings[it.key()] = it.value();
    }
    return QString::fromStdString(settings.dump());
}

// Always writes locally, then pushes when signed in, restored and connected to a backend. One push
// runs at a time, and calls made during it only replace the waiting text.
QCoro::Task<> StickerState::saveSettings()
{
    const QString text = settingsJson(m_restored);
    // Locally without the stickers: they have stores of their own.
    {
        const QString local = settingsJson(false);
        m_ctx.accountPrefs().setString(kSettingsKey, local);
    }
    if (!m_ctx.signedIn())
        co_return;
    if (!m_restored) {
        // Before the restore, the stickers and the server's copy are not merged yet, so the push
        // is only noted.
        m_pushPending = true;
        co_return;
    }
    if (!m_backend)
        co_return;
    if (m_pushing) {
        // Just the newest text waits: if B and C are saved while A is on its way, C follows A and
        // B is never sent.
        m_nextPush = text;
        co_return;
    }
    // The object may be destroyed while a call is awaited, so members are touched again only after
    // the pointer is checked.
    QPointer self(this);
    const quint64 generation = m_generation;
    m_pushing = true;
    std::optional<QString> next = text;
    while (next) {
        const services::VoidResult pushed = co_await m_backend->pushSettings(*next);
        if (!self)
            co_return;
        // A failed push is logged and not repeated; the loop goes on only if a newer text is
        // waiting.
        if (!pushed.ok())
            qCWarning(lcStickerSync).noquote().nospace() << "[StickerState] pushSettings failed: " << pushed.message;
        next = std::exchange(m_nextPush, std::nullopt);
        if (generation != m_generation)
            next.reset();
    }
    m_pushing = false;
}

// Fetches and merges before publishing, so the text pushed afterwards holds the server's items
// together with the local ones. Each await is followed by a check that the object and its
// generation are still the same.
QCoro::Task<> StickerState::loadServerSettings()
{
    // Without a service there is no copy to merge or publish; the local stores are already written.
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    if (m_restored) {
        const services::Result<QString> fetched = co_await m_backend->getSettings();
        if (!self || generation != m_generation)
            co_return;
        if (fetched.ok() && fetched.value && !fetched.value->isEmpty())
            applySettingsJson(*fetched.value);
    }
    co_await syncStickersToCloud();
    if (!self || generation != m_generation)
        co_return;
    co_await syncCustomEmoji();
}

// One run at a time: any number of calls during a run set one flag and lead to a single further
// run.
QCoro::Task<> StickerState::syncStickersToCloud()
{
    if (!m_restored || !m_ctx.signedIn() || !m_backend)
        co_return;
    if (m_syncRunning) {
        m_syncAgain = true;
        co_return;
    }
    QPointer self(this);
    const quint64 generation = m_generation;
    m_syncRunning = true;
    ++m_syncRuns;
    // Hosting must precede the save, since encodeCloud leaves out images and Lottie whose data is
    // still inline.
    co_await hostPendingStickers();
    if (!self || generation != m_generation)
        co_return;
    storeLocally();
    co_await saveSettings();
    if (!self || generation != m_generation)
        co_return;
    m_syncRunning = false;
    // The flag is cleared before the new run starts, so a request made during that run is noted
    // afresh.
    if (std::exchange(m_syncAgain, false))
        detach(syncStickersToCloud(), QStringLiteral("StickerState"));
}

QCoro::Task<> StickerState::hostPendingStickers()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    // The pending ones are listed first: uploads let the list change, and each hosted copy goes back by its
    // id (a sticker deleted or changed meanwhile is left alone).
    std::vector<model::CustomSticker> pending;
    for (const auto &s : m_stickers) {
        // SVG and emoji stickers are listed too, but hostStickerData returns none for them and
        // they stay as they are.
        if (!isBuiltIn(s) && !s.data.isEmpty() && !model::isHostedMediaUrl(s.data))
            pending.push_back(s);
    }
    bool replaced = false;
    for (const auto &s : pending) {
        const auto hosted = co_await hostStickerData(s);
        if (!self || generation != m_generation)
            co_return;
        // The call stands left of the ||, so it still runs once replaced is true; the other way
        // round, only the first upload would be adopted.
        if (hosted && hosted->data != s.data)
            replaced = adoptHostedData(s.id, s.data, hosted->data) || replaced;
    }
    if (replaced)
        emit stickersChanged();
}

// Returns a copy whose data is the uploaded address and leaves the lists alone, so stickers and
// emoji can share it. The sticker is taken by value because the coroutine needs it after
// suspending.
QCoro::Task<std::optional<model::CustomSticker>> StickerState::hostStickerData(model::CustomSticker sticker)
{
    if (!m_backend)
        co_return std::nullopt;
    QByteArray bytes;
    QString ext;
    if (sticker.format == QLatin1String("image")) {
        const qsizetype comma = sticker.data.indexOf(u',');
        // Accepts a data URL or bare base64: "data:image/png;base64,AAAA" and "AAAA" both decode
        // from AAAA.
        const QString b64 = (comma >= 0 ? sticker.data.mid(comma + 1) : sticker.data).trimmed();
        bytes = QByteArray::fromBase64(b64.toLatin1());
        ext = bytes.isEmpty() ? QStringLiteral("png") : services::rasterExt(bytes);
    } else if (sticker.format == QLatin1String("lottie")) {
        bytes = sticker.data.toUtf8();
        ext = QStringLiteral("json");
    } else {
        co_return std::nullopt;
    }
    if (bytes.isEmpty())
        co_return std::nullopt;
    const services::Result<QString> uploaded = co_await m_backend->uploadBytes(bytes, ext);
    // On failure the caller keeps the inline data, which makes the item pending again at the next
    // sync.
    if (!uploaded.ok() || !uploaded.value || uploaded.value->isEmpty())
        co_return std::nullopt;
    sticker.data = *uploaded.value;
    co_return sticker;
}

// Hosts inline emoji much as stickers are hosted, but stores and pushes only when at least one was
// replaced.
QCoro::Task<> StickerState::syncCustomEmoji()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    std::vector<model::CustomEmoji> pending;
    for (const auto &e : m_emoji) {
        // Just the two formats hostStickerData can turn into bytes are worth listing.
        if (!EmojiStore::isCloudItem(e) && !e.data.isEmpty()
            && (e.format == QLatin1String("image") || e.format == QLatin1String("lottie")))
            pending.push_back(e);
    }
    bool replaced = false;
    for (const auto &e : pending) {
        model::CustomSticker asSticker;
        asSticker.id = e.id;
        asSticker.format = e.format;
        asSticker.data = e.data;
        const auto hosted = co_await hostStickerData(asSticker);
        if (!self || generation != m_generation)
            co_return;
        if (!hosted || hosted->data == e.data)
            continue;
        // Back by id: an emoji removed or changed meanwhile is left alone.
        for (auto &current : m_emoji) {
            if (current.id == e.id && current.data == e.data) {
                current.data = hosted->data;
                replaced = true;
            }
        }
    }
    if (!replaced)
        co_return;
    // Stored before the push, so the new addresses survive a failed one; listeners are told after
    // the push has ended.
    saveEmoji();
    co_await saveSettings();
    if (!self || generation != m_generation)
        co_return;
    emit customEmojiChanged();
}

} // namespace state
