/*
 * Turns the sticker state into the plain lists and counts that a QML manager view can bind to, and
 * passes the user's edits back to that state. setApp attaches the model to one app; from then on
 * stickersChanged leads to rebuild, which recomputes sections and counts together and emits
 * sectionsChanged. The edit methods leave the model's own lists alone: a change shows up once the
 * state signals it. Without an app the edits do nothing.
 */
#include "features/stickers/StickerManagerModel.h"

#include "l10n/L10n.h"

#include "features/common/DroppedFiles.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stickers/StickerState.h"

#include <QVariantMap>

namespace stickers {

namespace {

// Flattens stickers into maps, since QML reads the keys by name and the C++ struct stays out of
// the view. The order of the input is kept.
QVariantList stickerRows(const std::vector<model::CustomSticker> &stickers)
{
    QVariantList rows;
    rows.reserve(qsizetype(stickers.size()));
    for (const auto &s : stickers)
        rows.append(QVariantMap{
            {QStringLiteral("id"), s.id}, {QStringLiteral("format"), s.format}, {QStringLiteral("data"), s.data}});
    return rows;
}

} // namespace

StickerManagerModel::StickerManagerModel(QObject *parent)
    : QObject(parent)
{ }

void StickerManagerModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // The old connection has to go first, or the previous app's sticker changes would still
    // trigger a rebuild here. A default-constructed handle is fine: disconnecting it does nothing.
    disconnect(m_changed);
    m_app = app;
    if (app)
        m_changed = connect(app->stickers(), &state::StickerState::stickersChanged, this, [this] { rebuild(); });
    // Rebuilt before appChanged, so handlers of that signal already read the new app's sections.
    rebuild();
    emit appChanged();
}

void StickerManagerModel::rebuild()
{
    m_sections.clear();
    m_stickerCount = 0;
    m_packCount = 0;
    if (m_app) {
        const state::StickerState &st = *m_app->stickers();
        m_stickerCount = int(st.customStickers().size());
        m_packCount = int(st.stickerPacks().size());
        for (const auto &pack : st.stickerPacks()) {
            const auto stickers = st.stickersInPack(pack.id);
            // A pack may have no cover; both cover fields are then empty strings, so the keys are
            // present in any case.
            const auto cover = st.packCover(pack);
            m_sections.append(QVariantMap{{QStringLiteral("packId"), pack.id}, {QStringLiteral("name"), pack.name},
                {QStringLiteral("loose"), false}, {QStringLiteral("active"), pack.id == st.activePackId()},
                {QStringLiteral("count"), int(stickers.size())},
                {QStringLiteral("coverFormat"), cover ? cover->format : QString()},
                {QStringLiteral("coverData"), cover ? cover->data : QString()},
                {QStringLiteral("stickers"), stickerRows(stickers)}});
        }
        // The loose section is added only when it has stickers. Its empty packId is what addFiles
        // refuses, and its stickers count in the total while the section is not counted as a pack.
        const auto loose = st.orphanStickers();
        if (!loose.empty())
            m_sections.append(QVariantMap{{QStringLiteral("packId"), QString()},
                {QStringLiteral("name"), l10n::tr(QStringLiteral("Без набора"))}, {QStringLiteral("loose"), true},
                {QStringLiteral("active"), false}, {QStringLiteral("count"), int(loose.size())},
                {QStringLiteral("coverFormat"), QString()}, {QStringLiteral("coverData"), QString()},
                {QStringLiteral("stickers"), stickerRows(loose)}});
    }
    emit sectionsChanged();
}

QString StickerManagerModel::countLine() const
{
    // Always these word forms, whatever the numbers.
    return l10n::tr(QStringLiteral("%1 стикеров · %2 наборов")).arg(m_stickerCount).arg(m_packCount);
}

// Lists the packs except the section's own: with packs A, B and C, section B gets A and C. The
// loose section passes an empty id, which excludes no pack that has a real id.
QVariantList StickerManagerModel::moveTargets(const QString &sectionPackId) const
{
    QVariantList out;
    if (!m_app)
        return out;
    for (const auto &pack : m_app->stickers()->stickerPacks()) {
        if (pack.id != sectionPackId)
            out.append(QVariantMap{{QStringLiteral("id"), pack.id}, {QStringLiteral("name"), pack.name}});
    }
    return out;
}

void StickerManagerModel::rename(const QString &packId, const QString &name)
{
    if (m_app)
        m_app->stickers()->renameStickerPack(packId, name);
}

void StickerManagerModel::deletePack(const QString &packId)
{
    if (m_app)
        m_app->stickers()->deleteStickerPack(packId);
}

void StickerManagerModel::setActive(const QString &packId)
{
    if (m_app)
        m_app->stickers()->setActivePack(packId);
}

void StickerManagerModel::removeSticker(const QString &stickerId)
{
    if (m_app)
        m_app->stickers()->removeCustomSticker(stickerId);
}

void StickerManagerModel::moveSticker(const QString &stickerId, const QString &packId)
{
    if (m_app)
        m_app->stickers()->moveStickerToPack(stickerId, packId);
}

bool StickerManagerModel::addFiles(const QList<QUrl> &urls, const QString &packId)
{
    if (!m_app || packId.isEmpty())
        return false;
    // The files are read before anything is started, so the return value can tell whether one was
    // left. True means the adding was started, not that stickers were made.
    QList<model::MediaFile> files;
    for (const QUrl &url : urls) {
        if (auto file = common::droppedFile(url))
            files.append(*file);
    }
    if (files.isEmpty())
        return false;
    // Takes everything as parameters and captures nothing: a coroutine keeps its parameters in its
    // own frame, while captures would end with the lambda object when addFiles returns.
    auto add = [](QPointer<state::StickerState> st, QList<model::MediaFile> files, QString packId) -> QCoro::Task<> {
        if (st)
            co_await st->addStickersFromFiles(files, packId); // toasts what it made
    };
    state::detach(add(m_app->stickers(), files, packId), QStringLiteral("StickerManager"));
    return true;
}

void StickerManagerModel::close()
{
    if (m_app)
        m_app->stickers()->closeStickerManager();
}

} // namespace stickers
