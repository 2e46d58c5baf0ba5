#pragma once

#include "models/StaffNoticeView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace state {

// The appeal boxes of the notices screen and the account-limited screen. Each text and sending flag
// belongs to a case id, never to a position, so an appeal typed in one card is never sent against
// another case after the list reloads.
class NoticeAppeals : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notices layer")

public:
    enum class Tail { Reply, Pending, Box };

    // Appeals through the controller: true when the service took it.
    using Appeal = std::function<QCoro::Task<bool>(QString caseId, QString text)>;
    explicit NoticeAppeals(Appeal appeal, QObject *parent = nullptr);

    // What a card shows under its rule: the appeal reply, else "under review", else the appeal box.
    static Tail tailOf(const model::StaffNoticeView &notice);
    // The account-limited screen: the description (the first notice's rule) and the notice to appeal
    // (the first without an appeal; -1 when none).
    static QString limitedDescription(const QList<model::StaffNoticeView> &notices);
    static int appealableIndex(const QList<model::StaffNoticeView> &notices);

    Q_INVOKABLE QString text(const QString &caseId) const { return m_texts.value(caseId); }
    Q_INVOKABLE void setText(const QString &caseId, const QString &text);
    Q_INVOKABLE bool sending(const QString &caseId) const { return m_sending.contains(caseId); }
    Q_INVOKABLE void send(const QString &caseId) { sendAppeal(caseId); }
    QCoro::Task<void> sendAppeal(QString caseId);

signals:
    void changed();

private:
    Appeal m_appeal;
    QHash<QString, QString> m_texts;
    QSet<QString> m_sending;
};

// The chip label of an own report's status: "Принято", "Меры есть", "Нарушения нет", else the code.
QString myReportStatusLabel(const QString &status);

} // namespace state
