#pragma once

#include "features/conversation/MessageListController.h"
#include "state/stores/MessageListModel.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

namespace mobilechat {

// What the narrow list adds to the desktop list's scrolling: the count of messages that came in below while
// the reader is away from the newest one, the scroll-down button shown from the first drag, and the header's
// shrink as the list moves away from its newest row.
class MobileListTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(conversation::MessageListController *controller READ controller WRITE setController NOTIFY inputChanged)
    Q_PROPERTY(state::MessageListModel *rows READ rows WRITE setRows NOTIFY inputChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY inputChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputChanged)
    Q_PROPERTY(int newCount READ newCount NOTIFY newCountChanged)
    Q_PROPERTY(QString newBadge READ newBadge NOTIFY newCountChanged)
    Q_PROPERTY(bool scrollDownShown READ scrollDownShown NOTIFY scrollDownShownChanged)
    Q_PROPERTY(double headerShrink READ headerShrink NOTIFY headerShrinkChanged)
public:
    explicit MobileListTracker(QObject *parent = nullptr);

    conversation::MessageListController *controller() const { return m_controller; }
    void setController(conversation::MessageListController *controller);
    state::MessageListModel *rows() const { return m_rows; }
    void setRows(state::MessageListModel *rows);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    int newCount() const { return m_newCount; }
    QString newBadge() const;
    bool scrollDownShown() const { return m_scrollDownShown; }
    double headerShrink() const { return m_headerShrink; }

    // A drag on the list began: the button shows at once.
    Q_INVOKABLE void dragStarted();
    // The button: the count goes and the list glides to its newest row.
    Q_INVOKABLE void scrollDown();
    Q_INVOKABLE void updateShrink();

private slots:
    // The movement ended: the button follows the controller again.
    void syncShown();

signals:
    void inputChanged();
    void newCountChanged();
    void scrollDownShownChanged();
    void headerShrinkChanged();

private:
    void relink();
    void setNewCount(int n);
    void setScrollDownShown(bool on);
    void onInserted(int first, int last);

    QPointer<conversation::MessageListController> m_controller;
    QPointer<state::MessageListModel> m_rows;
    QPointer<QQuickItem> m_view;
    util::Links m_links;
    bool m_reduceMotion = false;
    int m_newCount = 0;
    bool m_scrollDownShown = false;
    double m_headerShrink = 0;
};

} // namespace mobilechat
