#pragma once

#include "util/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class AdminState;
class StateContext;

// The edit info page's logic for one chat: the live check of the public tag, 400 ms after the last change,
// whose answers for an older text are dropped; and the save, the name and description first, then the tag.
class EditInfoForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the administration")
    Q_PROPERTY(QString tagStatus READ tagStatus NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    EditInfoForm(StateContext &ctx, AdminState &admin, QString chatId, QString currentTag, QObject *parent = nullptr);

    // The tag as checked and saved: trimmed, a first "@" taken off, lower case.
    static QString handleOf(const QString &typed);

    // "idle", "checking", "free", "taken" or "invalid".
    const QString &tagStatus() const { return m_status; }
    bool saving() const { return m_saving; }

    Q_INVOKABLE void tagChanged(const QString &typed);
    // Yields whether the page may close: false after a refusal or a missing field (the toast tells why).
    QCoro::Task<bool> save(QString name, QString description, bool makePublic, QString typedTag);

    static constexpr int kCheckDelayMs = 400;

signals:
    void changed();

private:
    QCoro::Task<> check(QString handle, quint64 generation);
    void setStatus(const QString &status);

    StateContext &m_ctx;
    AdminState &m_admin;
    QString m_chatId;
    QString m_currentTag;
    QString m_handle;
    QString m_status = QStringLiteral("idle");
    bool m_saving = false;
    quint64 m_generation = 0;
    util::TimerHandle m_timer;
};

} // namespace state
