/*
 * Holds the category and comment typed for the current report draft and files them through the
 * injected ports. A draft serial ties an answer that arrives late to the draft it was sent for.
 */
#include "state/auth/ReportSheetState.h"

#include "l10n/L10n.h"

#include <QPointer>

namespace state {

namespace {

bool sameTarget(const model::ReportDraft &a, const model::ReportDraft &b)
{
    return a.kind == b.kind && a.targetId == b.targetId && a.chatId == b.chatId;
}

} // namespace

ReportSheetState::ReportSheetState(Ports ports, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
{ }

const QStringList &ReportSheetState::categories()
{
    static const QStringList codes{QStringLiteral("spam"), QStringLiteral("scam"), QStringLiteral("abuse"),
        QStringLiteral("impersonation"), QStringLiteral("illegal"), QStringLiteral("other")};
    return codes;
}

void ReportSheetState::setDraft(const std::optional<model::ReportDraft> &draft)
{
    // A new draft of the same target keeps the category, the comment and the serial, and only
    // replaces title and snapshot. No draft at all also counts as a change, so closing the sheet
    // clears it.
    if (!draft || !m_draft || !sameTarget(*draft, *m_draft)) {
        m_category.clear();
        m_comment.clear();
        ++m_draftSerial;
    }
    m_draft = draft;
    emit changed();
}

void ReportSheetState::setCategory(const QString &code)
{
    // Unknown codes are ignored, the empty one included, so a chosen category can be replaced here
    // but is cleared only by setDraft.
    if (!categories().contains(code) || m_category == code)
        return;
    m_category = code;
    emit changed();
}

void ReportSheetState::setComment(const QString &text)
{
    const QString capped = text.left(kCommentLimit);
    if (m_comment == capped)
        return;
    m_comment = capped;
    emit changed();
}

QCoro::Task<void> ReportSheetState::sendReport()
{
    if (!canSend())
        co_return;
    const QString note = m_comment.trimmed();
    // A message report needs something to judge: with a blank snapshot, a comment of spaces alone
    // is refused too.
    if (m_draft->kind == u"message" && m_draft->snapshot.trimmed().isEmpty() && note.isEmpty()) {
        m_ports.toast(l10n::tr(QStringLiteral("Опишите, что не так")));
        co_return;
    }
    // Copied before the wait, so edits made during the call do not alter what is filed.
    services::ReportFiling report{
        m_draft->kind, m_draft->targetId, m_draft->chatId, m_category, m_draft->snapshot, note};
    QPointer self(this);
    const quint64 serial = m_draftSerial;
    m_sending = true;
    emit changed();
    const bool ok = co_await m_ports.file(std::move(report));
    if (!self)
        co_return;
    m_sending = false;
    emit changed();
    // Only the draft that was sent closes; one opened for another target meanwhile stays.
    if (ok && serial == m_draftSerial && m_draft)
        m_ports.close();
}

} // namespace state
