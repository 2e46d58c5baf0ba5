#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace state {

// The discussions of channel posts. The thread view is not built yet: opening one is announced in one
// line, so the comments bar already calls what it will call.
class DiscussionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
public:
    explicit DiscussionState(QObject *parent = nullptr);

    // Opens the discussion thread of a channel post; nothing for an empty id.
    Q_INVOKABLE void openFor(const QString &chatId, const QString &postId);
    // The last discussion asked for, as "<chat>/<post>".
    const QString &lastOpened() const { return m_lastOpened; }

signals:
    void openRequested(const QString &chatId, const QString &postId);

private:
    QString m_lastOpened;
};

} // namespace state
