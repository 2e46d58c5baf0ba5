#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace state {

// The open context menu; replaced, never changed.
struct CtxMenu
{
    QString kind; // "chat" or "msg"
    double x = 0;
    double y = 0;
    int index = -1;
    std::optional<QString> chatId;
    bool mine = false;
    bool operator==(const CtxMenu &) const = default;
};

// The overlays over the chat, in the order Escape closes them (first open one first): each value is its rank.
enum class Overlay {
    Back, // a full-window capture overlay's own back handler
    SharePicker,
    MediaViewer,
    EmojiCreate,
    EmojiStatusPicker,
    StickerCreate,
    StickerManager,
    FilePreview,
    TotpSetup,
    SettingsSub,
    Settings,
    EditProfile,
    ForwardOptions,
    ForwardPicker,
    NewPoll,
    ChatSearch,
    CallInvite,
    GuildCreate,
    GuildMembersSheet,
    GuildStage,
    GuildSettings,
    Modal,
    Count
};

// Everything the shell's layout depends on, compared by value so the shell rebuilds only on a real change.
struct ShellChrome
{
    int sidebarWidth = 0;
    quint64 mobileChatRequests = 0;
    quint64 mobileServersTabSeq = 0;
    bool noActiveChat = true;
    bool hasActiveChat = false;
    bool activeGroup = false;
    QString activeKind;
    bool overlayBlocksGestures = false;
    quint64 localeRev = 0;
    bool hasCustomFolders = false;
    QString modal;
    quint32 openOverlays = 0; // bit per Overlay
    QVariantList extra; // values of later topics (theme, call, guilds, wallpaper), in registration order
    bool operator==(const ShellChrome &) const = default;
};

// What the chat panel's frame depends on, compared by value like the shell's record.
struct ChatPanelChrome
{
    bool hasActiveChat = false;
    quint64 localeRev = 0;
    bool stickerManagerOpen = false;
    bool stickerCreateOpen = false;
    bool inChatSearchOpen = false;
    bool hasPinned = false;
    bool isSavedActive = false;
    bool selecting = false;
    bool calendarOpen = false;
    QVariantList extra; // theme, playback, panels and wallpaper of later topics, in registration order
    bool operator==(const ChatPanelChrome &) const = default;
};

// What owns one or more overlays: it tells whether the overlay of a rank is open and closes it. Each owner
// registers once per rank it owns.
class OverlayOwner
{
public:
    virtual bool overlayOpen(Overlay rank) const = 0;
    virtual void closeOverlay(Overlay rank) = 0;

protected:
    ~OverlayOwner() = default;
};

// The overlays seen together: Escape/back closes the topmost, whether one covers the chat, the two context
// menus and message selection. Each overlay's owner registers itself with the overlay's rank.
class OverlayState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool overlayBlocksGestures READ overlayBlocksGestures NOTIFY overlaysChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool imeLocked READ imeLocked NOTIFY overlaysChanged)
    Q_PROPERTY(bool ctxOpen READ ctxOpen NOTIFY ctxChanged)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY overlaysChanged)
    // The full-window news screen is up.
    Q_PROPERTY(bool newsOpen READ newsOpen NOTIFY newsOpenChanged)
    // The plain text selected across the open chat's message rows; empty when nothing is selected.
    Q_PROPERTY(QString selectedText READ selectedText WRITE setSelectedText NOTIFY selectedTextChanged)
public:
    explicit OverlayState(QObject *parent = nullptr);

    // Registers the owner of the overlay of this rank (a later owner of the same rank replaces the earlier).
    bool addOverlay(Overlay rank, OverlayOwner *owner);
    bool isOpen(Overlay slot) const;
    Q_INVOKABLE bool closeTopOverlay();
    void setOverlayBack(std::function<void()> back);
    void clearOverlayBack() { m_back = nullptr; }
    Q_INVOKABLE bool popOverlayBack();
    bool overlayBlocksGestures() const;
    // The open overlays, a bit per rank.
    quint32 openOverlays() const;

    int sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(int width);

    const std::optional<CtxMenu> &ctxMenu() const { return m_ctx; }
    bool ctxOpen() const { return m_ctx.has_value(); }
    Q_INVOKABLE void openChatCtx(const QString &chatId, double x, double y);
    Q_INVOKABLE void openMessageCtx(int index, double x, double y, bool mine);
    Q_INVOKABLE void closeCtx();

    // Selection mode and the selected messages by their keys (`messageKey`), never by list position.
    bool selecting() const { return m_selecting; }
    const QSet<QString> &selectedKeys() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    // The one key whose state the change being announced flipped; empty when the selection changed wholesale.
    const QString &toggledKey() const { return m_toggled; }
    // Adds the key, or takes it out when present; selection mode stays on when the set empties.
    void toggleSelectKey(const QString &key);
    // Selection mode on with exactly these keys.
    void selectOnly(const QSet<QString> &keys);
    Q_INVOKABLE void exitSelect();
    // An overlay holds the keyboard, so the composer does not take focus.
    bool imeLocked() const;

    // Written by the message list on every change of its text selection; no state notification.
    QString selectedText() const { return m_selectedText; }
    void setSelectedText(const QString &text);
    Q_INVOKABLE void clearMsgSelection() { setSelectedText({}); }

    bool newsOpen() const { return m_newsOpen; }
    Q_INVOKABLE void openNews();
    Q_INVOKABLE void closeNews();

    void clearSession();

signals:
    void newsOpenChanged();
    void overlaysChanged();
    void ctxChanged();
    void selectionChanged();
    void selectedTextChanged();

private:
    std::array<OverlayOwner *, size_t(Overlay::Count)> m_owners{};
    std::function<void()> m_back;
    int m_sidebarWidth = 0;
    std::optional<CtxMenu> m_ctx;
    bool m_selecting = false;
    QSet<QString> m_selected;
    QString m_toggled;
    QString m_selectedText;
    bool m_newsOpen = false;
};

} // namespace state
