/*
 * Runs the form that edits a chat's name, description and public tag. Typing goes through
 * tagChanged, which waits for a pause before check asks the service; the outcome lands in
 * m_status, which the page reads after changed. The save takes its values as arguments and does
 * not look at the live status, so the service has the last word on the tag. Both coroutines hold a
 * QPointer to the form, as it may be destroyed while a call is under way.
 */
#include "state/admin/EditInfoForm.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/admin/AdminState.h"

#include <QPointer>

namespace state {

EditInfoForm::EditInfoForm(StateContext &ctx, AdminState &admin, QString chatId, QString currentTag, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_admin(admin)
    , m_chatId(std::move(chatId))
    , m_currentTag(std::move(currentTag))
{ }

QString EditInfoForm::handleOf(const QString &typed)
{
    return AdminState::normalisedTag(typed);
}

void EditInfoForm::setStatus(const QString &status)
{
    // Typing on while the status is already "checking" emits nothing, so bindings are not woken at
    // each key.
    if (status == m_status)
        return;
    m_status = status;
    emit changed();
}

void EditInfoForm::tagChanged(const QString &typed)
{
    // The generation rises even when the field was emptied, so a check already sent cannot
    // overwrite "idle" when its answer arrives.
    m_timer.cancel();
    ++m_generation;
    m_handle = handleOf(typed);
    if (m_handle.isEmpty()) {
        setStatus(QStringLiteral("idle"));
        return;
    }
    setStatus(QStringLiteral("checking"));
    const QString handle = m_handle;
    const quint64 generation = m_generation;
    m_timer
        = m_ctx.clock().after(kCheckDelayMs, this, [this, handle, generation] { detach(check(handle, generation)); });
}

QCoro::Task<> EditInfoForm::check(QString handle, quint64 generation)
{
    AdminBackend *backend = m_admin.backend();
    if (!backend) {
        setStatus(QStringLiteral("idle"));
        co_return;
    }
    QPointer self(this);
    const auto answer = co_await backend->checkChatUsername(m_chatId, handle);
    // An answer for an older text is dropped.
    if (!self || generation != m_generation || handle != m_handle)
        co_return;
    // A failed call says nothing about the tag itself, so the page goes back to "idle" instead of
    // showing a verdict.
    if (!answer.ok())
        setStatus(QStringLiteral("idle"));
    else
        setStatus(answer.value->valid ? (answer.value->available ? QStringLiteral("free") : QStringLiteral("taken"))
                                      : QStringLiteral("invalid"));
}

QCoro::Task<bool> EditInfoForm::save(QString name, QString description, bool makePublic, QString typedTag)
{
    if (m_saving)
        co_return false;
    name = name.trimmed();
    if (name.isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Введите название")));
        co_return false;
    }
    const QString handle = handleOf(typedTag);
    if (makePublic && handle.isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Укажите тег или сделайте чат частным")));
        co_return false;
    }
    m_saving = true;
    emit changed();
    QPointer self(this);
    const bool infoSaved = co_await m_admin.saveChatInfo(m_chatId, name, description.trimmed());
    if (!self)
        co_return false;
    // None means that no tag call was needed (private before and after), an empty string that the
    // service took the change, and other text is the reason of the refusal.
    std::optional<QString> tagResult;
    if (makePublic)
        tagResult = co_await m_admin.setChatTag(m_chatId, handle);
    else if (!m_currentTag.isEmpty())
        tagResult = co_await m_admin.setChatTag(m_chatId, QString());
    if (!self)
        co_return false;
    m_saving = false;
    emit changed();
    if (!tagResult) {
        if (infoSaved)
            m_ctx.showToast(l10n::tr(QStringLiteral("Сохранено")));
        co_return true;
    }
    if (tagResult->isEmpty()) {
        // Kept for the next save: once "abc" is stored, a private save sends an empty tag to
        // remove it, and a private save after that makes no tag call.
        m_currentTag = makePublic ? handle : QString();
        if (infoSaved)
            m_ctx.showToast(l10n::tr(QStringLiteral("Сохранено")));
        co_return true;
    }
    m_ctx.showToast(*tagResult == QLatin1String("taken") ? l10n::tr(QStringLiteral("Тег уже занят"))
            : *tagResult == QLatin1String("invalid")     ? l10n::tr(QStringLiteral("Недопустимый тег"))
                                                     : l10n::tr(QStringLiteral("Не удалось сохранить")));
    co_return false;
}

} // namespace state
