/*
 * Checks a new chat's name, asks the admin state to create a group or a channel, and reports the
 * outcome through the busy flag, a toast and the closing of the modal.
 */
#include "features/admin/NewChatForm.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/admin/AdminState.h"
#include "state/navigation/NavigationState.h"

namespace admin {

NewChatForm::NewChatForm(QObject *parent)
    : QObject(parent)
{ }

void NewChatForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit changed();
}

void NewChatForm::create(const QString &name, const QString &description, const QStringList &memberIds, bool channel)
{
    // The wrapper only drops the bool, so that detach gets a Task<>. The task comes in as a
    // parameter, not a capture, because parameters live in the coroutine frame while the temporary
    // lambda is gone after this statement.
    state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                              createNow(name, description, memberIds, channel)));
}

QCoro::Task<bool> NewChatForm::createNow(QString name, QString description, QStringList memberIds, bool channel)
{
    if (!m_app || m_busy)
        co_return false;
    name = name.trimmed();
    if (name.isEmpty()) {
        m_app->showToast(
            l10n::tr(channel ? QStringLiteral("Введите название канала") : QStringLiteral("Введите название группы")));
        co_return false;
    }
    m_busy = true;
    emit changed();
    // Both objects can be destroyed during the wait, so weak pointers are taken before it and
    // tested after it, self ahead of the first member access.
    QPointer self(this);
    QPointer app(m_app);
    const bool made = co_await app->admin()->createGroupChat(
        name, description.trimmed(), memberIds, channel ? QStringLiteral("channel") : QStringLiteral("group"));
    if (!self)
        co_return made;
    m_busy = false;
    emit changed();
    // A failed request leaves the modal open; busy is already down, so create() can run again.
    if (!made || !app)
        co_return made;
    app->nav()->closeModal();
    app->showToast(channel ? l10n::tr(QStringLiteral("Канал")) + QStringLiteral(" «") + name + QStringLiteral("» ")
                + l10n::tr(QStringLiteral("создан"))
                           : l10n::tr(QStringLiteral("Группа")) + QStringLiteral(" «") + name + QStringLiteral("» ")
                + l10n::tr(QStringLiteral("создана")));
    co_return true;
}

} // namespace admin
