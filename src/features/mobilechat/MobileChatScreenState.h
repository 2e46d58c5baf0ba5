#pragma once

#include "state/AppState.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace mobilechat {

// The narrow chat screen's chrome: which bars show under the header, whether the user may post, and from
// these and the measured composer the room the list keeps free above and below its rows.
class MobileChatScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY changed)
    // The system's bottom padding, the on-screen keyboard's height over the view and how far the window has
    // already been shortened for it (all 0 on a desktop, where nothing reserves the bottom).
    Q_PROPERTY(double bottomPadding READ bottomPadding WRITE setBottomPadding NOTIFY changed)
    Q_PROPERTY(double keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY changed)
    Q_PROPERTY(double viewShrink READ viewShrink WRITE setViewShrink NOTIFY changed)
    Q_PROPERTY(double safeBottom READ safeBottom NOTIFY changed)
    Q_PROPERTY(double composerBottom READ composerBottom NOTIFY changed)
    // The composer's last measured height; 0 until it has one.
    Q_PROPERTY(double composerHeight READ composerHeight WRITE setComposerHeight NOTIFY changed)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY changed)
    Q_PROPERTY(bool pinnedShown READ pinnedShown NOTIFY changed)
    Q_PROPERTY(bool tagBarShown READ tagBarShown NOTIFY changed)
    Q_PROPERTY(bool canPost READ canPost NOTIFY changed)
    Q_PROPERTY(double topReserve READ topReserve NOTIFY changed)
    Q_PROPERTY(double bottomReserve READ bottomReserve NOTIFY changed)
public:
    explicit MobileChatScreenState(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    double topInset() const { return m_topInset; }
    void setTopInset(double inset);
    double bottomPadding() const { return m_bottomPadding; }
    void setBottomPadding(double padding);
    double keyboardInset() const { return m_keyboard; }
    void setKeyboardInset(double inset);
    double viewShrink() const { return m_shrink; }
    void setViewShrink(double shrink);
    double safeBottom() const;
    double composerBottom() const;
    double composerHeight() const { return m_composerHeight; }
    void setComposerHeight(double height);
    bool searchOpen() const { return m_search; }
    bool pinnedShown() const { return m_pinned; }
    bool tagBarShown() const { return m_tags; }
    bool canPost() const { return m_canPost; }
    double topReserve() const;
    double bottomReserve() const;

signals:
    void appChanged();
    void changed();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    util::Links m_links;
    double m_topInset = 0;
    double m_bottomPadding = 0;
    double m_keyboard = 0;
    double m_shrink = 0;
    double m_composerHeight = 0;
    bool m_search = false;
    bool m_pinned = false;
    bool m_tags = false;
    bool m_canPost = true;
};

} // namespace mobilechat
