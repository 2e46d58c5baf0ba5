#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace mobile {

// One list's swipe rows: at most one open at a time (its id), and the one drag of the list in progress.
class MobileChatRowSwipe : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString openId READ openId NOTIFY openIdChanged)
    // A row is being dragged (the list must not take the press for a flick).
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    static constexpr double kSlop = 8;

    using QObject::QObject;

    const QString &openId() const { return m_openId; }
    Q_INVOKABLE void open(const QString &rowId);
    Q_INVOKABLE void closeAll();
    // Closes the open row when it is this one.
    Q_INVOKABLE void closeIfOpen(const QString &rowId);

    // The one gesture of the list, in row coordinates: a press, moves (the row's new offset; a drag starts
    // once the pointer went 8 px to the left), the release (the offset to settle at) and the tap that follows
    // a press without a drag: "open" the chat, "close" the open row, or "" after a drag.
    bool dragging() const { return m_dragging; }
    Q_INVOKABLE void press(const QString &rowId, double x);
    Q_INVOKABLE double move(double x, double offset);
    Q_INVOKABLE double release(double offset);
    Q_INVOKABLE QString tap(const QString &rowId, double offset);
    // The same with the time given (tests).
    double moveAt(double x, double offset, qint64 ms);

signals:
    void openIdChanged();
    void draggingChanged();

private:
    void setDragging(bool on);

    QString m_openId;
    QString m_pressedId;
    bool m_dragging = false;
    bool m_dragged = false;
    double m_startX = 0;
    double m_lastX = 0;
    double m_velocity = 0;
    qint64 m_lastMs = 0;
    QElapsedTimer m_clock;
};

} // namespace mobile
