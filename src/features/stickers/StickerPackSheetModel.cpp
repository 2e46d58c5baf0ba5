/*
 * Presents the sticker chosen in the state's pack sheet, together with the stickers of its pack.
 * Nothing is cached: title, stickers and owned are worked out from the state on each read, and
 * changed only tells the view to read again. Both the sticker list and the sheet's choice can
 * alter the answers, so setApp ties both signals to changed. The actions go back to the state.
 */
#include "features/stickers/StickerPackSheetModel.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"

#include <QVariantMap>

namespace stickers {

namespace {

// Builds the sheet's list. If the pack holds a and b and the tapped sticker is c, the result is c,
// a, b; if b was tapped, it stays a, b without a second copy. A sticker without a pack is listed
// alone, and no tapped sticker gives an empty list.
std::vector<model::CustomSticker> shown(const state::StickerState &st)
{
    const auto &tapped = st.packSheetSticker();
    if (!tapped)
        return {};
    std::vector<model::CustomSticker> list;
    if (!tapped->pack.isEmpty())
        list = st.stickersInPack(tapped->pack);
    if (std::none_of(list.begin(), list.end(), [&](const model::CustomSticker &s) { return s.id == tapped->id; }))
        list.insert(list.begin(), *tapped);
    return list;
}

} // namespace

StickerPackSheetModel::StickerPackSheetModel(QObject *parent)
    : QObject(parent)
{ }

void StickerPackSheetModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_stickers);
    disconnect(m_sheet);
    m_app = app;
    if (app) {
        m_stickers
            = connect(app->stickers(), &state::StickerState::stickersChanged, this, &StickerPackSheetModel::changed);
        m_sheet
            = connect(app->stickers(), &state::StickerState::packSheetChanged, this, &StickerPackSheetModel::changed);
    }
    emit appChanged();
    emit changed();
}

QString StickerPackSheetModel::title() const
{
    if (!m_app || !m_app->stickers()->packSheetSticker())
        return {};
    const QString packId = m_app->stickers()->packSheetSticker()->pack;
    if (packId.isEmpty())
        return l10n::tr(QStringLiteral("Стикер"));
    const auto pack = m_app->stickers()->packById(packId);
    // A pack the user does not have is not found by id, so the id itself serves as the title.
    return pack ? pack->name : packId;
}

QVariantList StickerPackSheetModel::stickers() const
{
    QVariantList out;
    if (!m_app)
        return out;
    for (const auto &s : shown(*m_app->stickers()))
        out.append(QVariantMap{
            {QStringLiteral("id"), s.id}, {QStringLiteral("format"), s.format}, {QStringLiteral("data"), s.data}});
    return out;
}

bool StickerPackSheetModel::owned() const
{
    return m_app && m_app->stickers()->packSheetSticker()
        && m_app->stickers()->ownsSticker(m_app->stickers()->packSheetSticker()->id);
}

void StickerPackSheetModel::send(const QString &stickerId)
{
    if (!m_app)
        return;
    // Looks the id up among the stickers on show, because the tapped one need not be in the user's
    // collection. An unknown id sends nothing, yet the sheet still closes.
    for (const auto &s : shown(*m_app->stickers())) {
        if (s.id == stickerId) {
            m_app->stickerSends()->sendCustomSticker(s);
            break;
        }
    }
    close();
}

// Saves the tapped sticker, not one picked by id, and does not itself close the sheet.
void StickerPackSheetModel::addToCollection()
{
    if (m_app && m_app->stickers()->packSheetSticker())
        m_app->stickers()->addStickerToCollection(*m_app->stickers()->packSheetSticker());
}

void StickerPackSheetModel::close()
{
    if (m_app)
        m_app->stickers()->closeStickerPackSheet();
}

} // namespace stickers
