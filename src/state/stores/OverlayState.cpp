/*
 * Tracks which overlays are open by asking their registered owners each time, so no open flag is
 * stored here for them; Back is the exception and counts as open while a handler is held. Closing,
 * gesture blocking, the input lock and the bit mask all go through isOpen, while the context menu,
 * message selection, selected text and news screen are plain state with their own change signals.
 * Owners are held as raw pointers with no way to unregister, so each must outlive its use here.
 */
#include "state/stores/OverlayState.h"

namespace state {

OverlayState::OverlayState(QObject *parent)
    : QObject(parent)
{ }

bool OverlayState::addOverlay(Overlay rank, OverlayOwner *owner)
{
    // Count is the array's size, so as an index it would land one past the end.
    if (rank == Overlay::Back || rank == Overlay::Count || !owner)
        return false; // the back handler is not an owner's
    m_owners[size_t(rank)] = owner;
    emit overlaysChanged();
    return true;
}

bool OverlayState::isOpen(Overlay slot) const
{
    if (slot == Overlay::Back)
        return bool(m_back);
    const OverlayOwner *owner = m_owners[size_t(slot)];
    return owner && owner->overlayOpen(slot);
}

bool OverlayState::closeTopOverlay()
{
    // Lowest rank first, and one overlay per call: with FilePreview (7) and Settings (10) open,
    // this call closes the preview, and Settings is reached by a later call once the preview no
    // longer reports itself open.
    for (size_t i = 0; i < m_owners.size(); ++i) {
        const Overlay rank = Overlay(i);
        if (!isOpen(rank))
            continue;
        // Back has no owner to call, since addOverlay refuses that rank; for other ranks isOpen
        // has already shown that the owner is not null.
        if (rank == Overlay::Back)
            popOverlayBack();
        else
            m_owners[i]->closeOverlay(rank);
        emit overlaysChanged();
        return true;
    }
    return false;
}

void OverlayState::setOverlayBack(std::function<void()> back)
{
    m_back = std::move(back);
    emit overlaysChanged();
}

bool OverlayState::popOverlayBack()
{
    if (!m_back)
        return false;
    // The overlay removes its handler itself when it closes; a copy survives that.
    const auto back = m_back;
    back();
    return true;
}

bool OverlayState::overlayBlocksGestures() const
{
    // The share picker and the capture overlay's back handler do not count.
    for (size_t i = 0; i < m_owners.size(); ++i) {
        const Overlay slot = Overlay(i);
        if (slot == Overlay::Back || slot == Overlay::SharePicker)
            continue;
        if (isOpen(slot))
            return true;
    }
    return false;
}

quint32 OverlayState::openOverlays() const
{
    quint32 bits = 0;
    // SharePicker (1) and StickerCreate (5) open give 2 + 32 = 34. The ranks must stay within 32
    // for this mask to hold them.
    for (size_t i = 0; i < m_owners.size(); ++i) {
        if (isOpen(Overlay(i)))
            bits |= (1u << i);
    }
    return bits;
}

void OverlayState::setSidebarWidth(int width)
{
    if (width == m_sidebarWidth)
        return;
    m_sidebarWidth = width;
    emit overlaysChanged();
}

void OverlayState::openChatCtx(const QString &chatId, double x, double y)
{
    // Replaces whatever menu was open, so a chat menu and a message menu are never up together; -1
    // stands for no message row.
    m_ctx = CtxMenu{QStringLiteral("chat"), x, y, -1, chatId, false};
    emit ctxChanged();
}

void OverlayState::openMessageCtx(int index, double x, double y, bool mine)
{
    m_ctx = CtxMenu{QStringLiteral("msg"), x, y, index, std::nullopt, mine};
    emit ctxChanged();
}

void OverlayState::closeCtx()
{
    if (!m_ctx)
        return;
    m_ctx.reset();
    emit ctxChanged();
}

void OverlayState::toggleSelectKey(const QString &key)
{
    m_selecting = true;
    if (!m_selected.remove(key))
        m_selected.insert(key);
    // Set only while the signal is being delivered: a directly connected listener can update just
    // this key, whereas a queued one would already find it empty.
    m_toggled = key;
    emit selectionChanged();
    m_toggled.clear();
}

void OverlayState::selectOnly(const QSet<QString> &keys)
{
    m_selecting = true;
    m_selected = keys;
    emit selectionChanged();
}

bool OverlayState::imeLocked() const
{
    for (const Overlay o :
        {Overlay::Modal, Overlay::NewPoll, Overlay::ChatSearch, Overlay::Settings, Overlay::SettingsSub,
            Overlay::EditProfile, Overlay::FilePreview, Overlay::StickerCreate, Overlay::StickerManager})
        if (isOpen(o))
            return true;
    return false;
}

void OverlayState::exitSelect()
{
    m_selecting = false;
    m_selected.clear();
    emit selectionChanged();
}

void OverlayState::setSelectedText(const QString &text)
{
    if (text == m_selectedText)
        return;
    m_selectedText = text;
    emit selectedTextChanged();
}

// Owners stay registered and are not asked to close; the sidebar width and news screen are kept
// too. The last three signals wait until the fields are reset, so their listeners see no
// half-cleared state.
void OverlayState::clearSession()
{
    m_back = nullptr;
    setSelectedText({});
    m_ctx.reset();
    m_selecting = false;
    m_selected.clear();
    emit ctxChanged();
    emit selectionChanged();
    emit overlaysChanged();
}

void OverlayState::openNews()
{
    if (m_newsOpen)
        return;
    m_newsOpen = true;
    emit newsOpenChanged();
}

void OverlayState::closeNews()
{
    if (!m_newsOpen)
        return;
    m_newsOpen = false;
    emit newsOpenChanged();
}

} // namespace state
