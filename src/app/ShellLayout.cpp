/*
 * Decides between the desktop and the narrow layout and keeps the sidebar within its bounds.
 * Changes of window size, padding and sidebar all end in relayout(), which updates the size of the
 * shown layout and then emits layoutChanged; followMode() hears that and lets wasDesktop catch up
 * later. Sidebar widths come from drags, QML or the followed preferences, and go out through the
 * store callback.
 */
#include "app/ShellLayout.h"

#include "state/settings/PreferencesState.h"

#include <QPointer>

#include <QJSEngine>
#include <QQmlEngine>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace app {

namespace {
const char *const kProperty = "_zelmorShellLayout";
}

ShellLayout::ShellLayout(QObject *parent)
    : QObject(parent)
{
    connect(this, &ShellLayout::layoutChanged, this, &ShellLayout::followMode);
}

ShellLayout *ShellLayout::of(QQmlEngine *engine)
{
    if (auto *layout = engine->property(kProperty).value<ShellLayout *>())
        return layout;
    auto *layout = new ShellLayout(engine);
    engine->setProperty(kProperty, QVariant::fromValue(layout));
    return layout;
}

ShellLayout *ShellLayout::create(QQmlEngine *engine, QJSEngine *)
{
    ShellLayout *layout = of(engine);
    QJSEngine::setObjectOwnership(layout, QJSEngine::CppOwnership);
    return layout;
}

bool ShellLayout::isDesktop(double windowWidth, double horizontalPadding, int sidebarWidth)
{
    // With no padding and a sidebar of 332, the window needs 332 + 28 + 520 = 880. With a sidebar
    // of 84 that sum is only 632, so the limit of 720 decides.
    return windowWidth >= kMinWideWidth && windowWidth - horizontalPadding - sidebarWidth - 28 >= kMinChatWidth;
}

int ShellLayout::clampSidebar(double width)
{
    return int(std::clamp(std::lround(width), long(kMinSidebar), long(kMaxSidebar)));
}

void ShellLayout::setWindowWidth(double width)
{
    setWindowSize({width, m_windowHeight});
}

void ShellLayout::setWindowSize(const QSizeF &size)
{
    if (m_windowWidth == size.width() && m_windowHeight == size.height())
        return;
    m_windowWidth = size.width();
    m_windowHeight = size.height();
    relayout();
}

void ShellLayout::setHorizontalPadding(double padding)
{
    if (m_padding == padding)
        return;
    m_padding = padding;
    relayout();
}

void ShellLayout::relayout()
{
    const QSizeF size = windowSize();
    // The setters assign before they call this, so desktop() already answers for the new values.
    if (desktop() && m_desktopSize != size) {
        m_desktopSize = size;
        emit desktopSizeChanged();
    } else if (!desktop() && m_narrowSize != size) {
        m_narrowSize = size;
        emit narrowSizeChanged();
    }
    emit layoutChanged();
}

void ShellLayout::setSidebarWidth(int width)
{
    const int clamped = clampSidebar(width);
    if (m_sidebar == clamped)
        return;
    m_sidebar = clamped;
    // A preference that signals this same width back stops at the comparison above, so the two do
    // not loop.
    if (m_store)
        m_store(clamped);
    relayout();
}

void ShellLayout::followPreferences(state::PreferencesState *preferences)
{
    disconnect(m_preferencesLink);
    // Dropped before the new width is taken over, or that width would be written to the
    // preferences followed until now. A store given through setStore() goes too.
    m_store = nullptr;
    if (!preferences)
        return;
    QPointer<state::PreferencesState> guarded(preferences);
    setSidebarWidth(clampSidebar(preferences->sidebarWidth()));
    m_preferencesLink = connect(preferences, &state::PreferencesState::sidebarWidthChanged, this,
        [this, guarded] { setSidebarWidth(clampSidebar(guarded->sidebarWidth())); });
    m_store = [guarded](int width) {
        if (guarded)
            guarded->setSidebarWidth(width);
    };
}

void ShellLayout::beginSidebarDrag(double windowX)
{
    // Each move is measured from this start, not from the last step, so the handle meets the
    // pointer again after running into a bound.
    m_dragStartX = windowX;
    m_dragStartWidth = m_sidebar;
    if (!m_dragging) {
        m_dragging = true;
        emit draggingChanged();
    }
}

void ShellLayout::dragSidebarTo(double windowX)
{
    if (!m_dragging)
        return;
    int width = int(std::lround(m_dragStartWidth + windowX - m_dragStartX));
    if (desktop()) {
        // A window 1000 wide without padding leaves 1000 - 28 - 520 = 452, so a drag to 500 stops
        // there. Rounding down keeps a fraction from narrowing the chat below its minimum.
        const int room = int(std::floor(m_windowWidth - m_padding - 28 - kMinChatWidth));
        width = std::min(width, std::max(room, m_sidebar));
    }
    setSidebarWidth(width);
}

void ShellLayout::endSidebarDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit draggingChanged();
}

void ShellLayout::followMode()
{
    // Several changes before the timer fires share one queued update.
    if (desktop() == m_wasDesktop || m_followQueued)
        return;
    // After this frame, and only when the modes still differ.
    m_followQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_followQueued = false;
        if (desktop() != m_wasDesktop) {
            m_wasDesktop = desktop();
            emit wasDesktopChanged();
        }
    });
}

} // namespace app
