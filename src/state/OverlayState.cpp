/*
 * Tells which overlays are open, closes them one at a time, and collects the values the shell and
 * the chat panel are drawn from. An overlay registers an isOpen and a close callback in m_slots
 * under its Overlay value; its state stays with its owner and is asked for on each query. The
 * slots are walked by index, so the order of the enum is the closing priority. The context menu,
 * message selection, selected text and news flag are held here directly.
 */
#include "state/OverlayState.h"

#include "state/AppState.h"
#include "state/FolderState.h"
#include "state/JumpState.h"
#include "state/NavigationState.h"
#include "state/ProfileLookup.h"
#include "state/SavedTagsState.h"

namespace state {

OverlayState::OverlayState(AppState &app)
    : QObject(&app)
    , m_app(app)
{
    setOverlay(
        Overlay::Back, [this] { return bool(m_back); }, [this] { popOverlayBack(); });
    // The pointers to nav and jumps are captured in the callbacks, so AppState must have created
    // both before this object.
    NavigationState *nav = app.nav();
    setOverlay(
        Overlay::Modal, [nav] { return !nav->modal().isEmpty(); },
        [this, nav] {
            nav->closeModal();
            m_app.notify();
        });
    JumpState *jumps = app.jumps();
    setOverlay(
        Overlay::ChatSearch, [jumps] { return jumps->inChatSearchOpen(); }, [jumps] { jumps->closeChatSearch(); });
}

void OverlayState::setOverlay(Overlay slot, std::function<bool()> isOpen, std::function<void()> close)
{
    m_slots[size_t(slot)] = Slot{std::move(isOpen), std::move(close)};
    emit overlaysChanged();
}

bool OverlayState::isOpen(Overlay slot) const
{
    const Slot &s = m_slots[size_t(slot)];
    // A slot without an isOpen callback counts as closed.
    return s.isOpen && s.isOpen();
}

// Closes at most one overlay per call, so stacked overlays need one call each; false means that
// none was open.
bool OverlayState::closeTopOverlay()
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!isOpen(Overlay(i)))
            continue;
        // An open slot without a close callback still ends the walk and returns true, so nothing
        // beneath it gets closed.
        if (m_slots[i].close)
            m_slots[i].close();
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
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Overlay slot = Overlay(i);
        if (slot == Overlay::Back || slot == Overlay::SharePicker)
            continue;
        if (isOpen(slot))
            return true;
    }
    return false;
}

ShellChrome OverlayState::shellChrome() const
{
    ShellChrome c;
    NavigationState *nav = m_app.nav();
    c.sidebarWidth = m_sidebarWidth;
    c.mobileChatRequests = nav->mobileChatRequests();
    c.mobileServersTabSeq = m_app.lookup()->mobileServersTabSeq();
    c.noActiveChat = nav->active().isEmpty();
    c.hasActiveChat = nav->hasActiveChat();
    // Without an active chat the group flag and kind keep their defaults.
    if (c.hasActiveChat) {
        const model::Chat active = nav->activeChat();
        c.activeGroup = active.group;
        c.activeKind = active.kind;
    }
    c.overlayBlocksGestures = overlayBlocksGestures();
    c.localeRev = m_app.localeRev();
    c.hasCustomFolders = m_app.folders()->hasCustomFolders();
    c.modal = nav->modal();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        // Slot i sets bit i, so slots 0 and 2 open give 1 + 4 = 5. The slot count must stay within
        // the bits of openOverlays.
        if (isOpen(Overlay(i)))
            c.openOverlays |= (1u << i);
    }
    // Values are added in the order of registration, so a reader of extra finds each by its
    // position and a changed order shifts them.
    for (const auto &value : m_chromeValues)
        c.extra << value();
    return c;
}

void OverlayState::addChromeValue(std::function<QVariant()> value)
{
    m_chromeValues.push_back(std::move(value));
}

ChatPanelChrome OverlayState::chatPanelChrome() const
{
    ChatPanelChrome c;
    c.hasActiveChat = m_app.nav()->hasActiveChat();
    c.localeRev = m_app.localeRev();
    c.stickerManagerOpen = isOpen(Overlay::StickerManager);
    c.stickerCreateOpen = isOpen(Overlay::StickerCreate);
    c.inChatSearchOpen = m_app.jumps()->inChatSearchOpen();
    c.hasPinned = m_app.tags()->hasPinned();
    c.isSavedActive = m_app.tags()->isSavedActive();
    c.selecting = m_selecting;
    c.calendarOpen = m_app.jumps()->calendarOpen();
    for (const auto &value : m_panelValues)
        c.extra << value();
    return c;
}

void OverlayState::addPanelChromeValue(std::function<QVariant()> value)
{
    m_panelValues.push_back(std::move(value));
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
    // A chat menu has no message index, hence -1; openMessageCtx does the reverse and leaves the
    // chat id empty.
    m_ctx = CtxMenu{QStringLiteral("chat"), x, y, -1, chatId, false};
    emit ctxChanged();
    m_app.notify();
}

void OverlayState::openMessageCtx(int index, double x, double y, bool mine)
{
    m_ctx = CtxMenu{QStringLiteral("msg"), x, y, index, std::nullopt, mine};
    emit ctxChanged();
    m_app.notify();
}

// Callers that notify the app themselves pass false to save a second refresh.
void OverlayState::closeCtx(bool notify)
{
    if (!m_ctx)
        return;
    m_ctx.reset();
    emit ctxChanged();
    if (notify)
        m_app.notify();
}

void OverlayState::toggleSelect(int index)
{
    m_selecting = true;
    // remove() returns false if the index was not selected, and only then is it inserted.
    // Deselecting the last message leaves selection mode on until exitSelect.
    if (!m_selected.remove(index))
        m_selected.insert(index);
    emit selectionChanged();
    m_app.notify();
}

void OverlayState::exitSelect()
{
    m_selecting = false;
    m_selected.clear();
    emit selectionChanged();
    m_app.notify();
}

void OverlayState::setSelectedText(const QString &text)
{
    if (text == m_selectedText)
        return;
    m_selectedText = text;
    emit selectedTextChanged();
}

void OverlayState::clearSession()
{
    // The back handler is dropped without being called. The registered slots and chrome values,
    // the sidebar width and the news flag outlast the session.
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
    m_app.notify();
}

void OverlayState::closeNews()
{
    if (!m_newsOpen)
        return;
    m_newsOpen = false;
    emit newsOpenChanged();
    m_app.notify();
}

} // namespace state
