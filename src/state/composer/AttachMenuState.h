#pragma once

#include "models/MediaFile.h"
#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace state {

class StateContext;

// The attachment menu of the wide layout: whether it is shown (the pointer over the attach button opens it, and
// leaving closes it a moment later unless the pointer comes back), and the files recently attached in this
// window, newest first, kept in memory only so the menu can offer them again.
class AttachMenuState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentChanged)
public:
    static constexpr qint64 kHoverCloseMs = 250;
    static constexpr int kRecentMax = 9;
    static constexpr qint64 kRecentMaxBytes = 12 * 1024 * 1024;

    explicit AttachMenuState(StateContext &ctx, QObject *parent = nullptr);

    bool open() const { return m_open; }
    // True opens the menu at once and stops a pending close; false closes it after kHoverCloseMs.
    Q_INVOKABLE void hover(bool hovering);
    Q_INVOKABLE void close();

    const QList<model::MediaFile> &recent() const { return m_recent; }
    int recentCount() const { return int(m_recent.size()); }
    // Files just attached, in the order given: the last one ends up first, a file seen again moves to the front,
    // and only files held in memory and at most 12 MiB are kept.
    void remember(const QList<model::MediaFile> &files);

    void clearSession();

signals:
    void openChanged();
    void recentChanged();

private:
    void setOpen(bool open);

    StateContext &m_ctx;
    bool m_open = false;
    util::TimerHandle m_closeTimer;
    QList<model::MediaFile> m_recent;
};

} // namespace state
