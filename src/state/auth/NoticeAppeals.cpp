/*
 * Keeps the appeal text and the sending flag of each notice by case id, and derives from the
 * notices what a card or the limited screen shows. Sending hands the stored text to the injected
 * appeal function and raises changed before and after the call.
 */
#include "state/auth/NoticeAppeals.h"

#include <QPointer>

namespace state {

NoticeAppeals::NoticeAppeals(Appeal appeal, QObject *parent)
    : QObject(parent)
    , m_appeal(std::move(appeal))
{ }

NoticeAppeals::Tail NoticeAppeals::tailOf(const model::StaffNoticeView &notice)
{
    if (!notice.appealReply.isEmpty())
        return Tail::Reply;
    if (!notice.appeal.isEmpty())
        return Tail::Pending;
    return Tail::Box;
}

QString NoticeAppeals::limitedDescription(const QList<model::StaffNoticeView> &notices)
{
    if (notices.isEmpty() || notices.front().rule.isEmpty())
        return QStringLiteral("Модерация ограничила аккаунт на срок.");
    return notices.front().rule;
}

int NoticeAppeals::appealableIndex(const QList<model::StaffNoticeView> &notices)
{
    // Only the appeal text counts here: with the first notice appealed and the second not, the
    // result is 1.
    for (int i = 0; i < notices.size(); ++i) {
        if (notices[i].appeal.isEmpty())
            return i;
    }
    return -1;
}

void NoticeAppeals::setText(const QString &caseId, const QString &text)
{
    // An unknown case reads as empty text, so setting empty text on it stores nothing and raises
    // no signal.
    if (m_texts.value(caseId) == text)
        return;
    m_texts.insert(caseId, text);
    emit changed();
}

QCoro::Task<void> NoticeAppeals::sendAppeal(QString caseId)
{
    // The guard is per case: a second send of the same case is ignored while the first runs, but
    // another case can be sent meanwhile.
    if (caseId.isEmpty() || m_sending.contains(caseId))
        co_return;
    QPointer self(this);
    m_sending.insert(caseId);
    emit changed();
    // The editor keeps its text whatever the outcome.
    co_await m_appeal(caseId, m_texts.value(caseId));
    // The object may be destroyed during the call, so no member may be touched before this check.
    if (!self)
        co_return;
    m_sending.remove(caseId);
    emit changed();
}

QString myReportStatusLabel(const QString &status)
{
    if (status == u"open")
        return QStringLiteral("Принято");
    if (status == u"action")
        return QStringLiteral("Меры есть");
    if (status == u"clear")
        return QStringLiteral("Нарушения нет");
    return status;
}

} // namespace state
