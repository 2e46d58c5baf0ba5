/*
 * Holds an editable copy of one chat's settings and sends it back as a single request. The app and
 * the chat id may arrive in either order: both setters end in tryLoad, which copies the values
 * once the store has the chat's admin state and otherwise waits for the next peopleUpdated. From
 * then on the copy belongs to the page until the chat id changes. saveNow refuses to run before
 * that copy exists and turns the list indexes back into seconds and days.
 */
#include "features/admin/ChatSettingsForm.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/admin/AdminRights.h"
#include "state/admin/AdminState.h"
#include "state/stores/ChatStore.h"

namespace admin {

ChatSettingsForm::ChatSettingsForm(QObject *parent)
    : QObject(parent)
{ }

void ChatSettingsForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // On the first call the connection is still empty and this does nothing; later it stops the
    // previous app's store from triggering loads here.
    disconnect(m_link);
    m_app = app;
    if (m_app)
        m_link = connect(m_app->chatStore(), &state::ChatStore::peopleUpdated, this, &ChatSettingsForm::tryLoad);
    emit appChanged();
    tryLoad();
}

void ChatSettingsForm::setChatId(const QString &id)
{
    if (m_chatId == id)
        return;
    m_chatId = id;
    // Lets tryLoad fill the form again. Until it does, the fields still hold the previous chat's
    // values, and saveNow won't send them while this is false.
    m_loaded = false;
    emit changed();
    tryLoad();
}

void ChatSettingsForm::tryLoad()
{
    // Once loaded, later peopleUpdated signals end here, so a reload in the store can't overwrite
    // what the user has edited.
    if (m_loaded || !m_app || m_chatId.isEmpty())
        return;
    const auto &states = m_app->chatStore()->adminStates();
    const auto it = states.constFind(m_chatId);
    if (it == states.cend())
        return;
    m_slowLoaded = it->slowmodeSeconds;
    m_autoLoaded = it->autodeleteDays;
    m_slowIndex = state::admin::choiceIndex(state::admin::slowModeChoices(), m_slowLoaded);
    m_autoIndex = state::admin::choiceIndex(state::admin::autoDeleteChoices(), m_autoLoaded);
    m_historyVisible = it->historyVisible;
    m_membersHidden = it->membersHidden;
    // These two flags are kept on the chat record, not in the admin state, hence the second
    // lookup.
    if (const model::Chat *chat = m_app->chatStore()->find(m_chatId)) {
        m_signMessages = chat->signMessages;
        m_callsDisabled = chat->callsDisabled;
    }
    m_loaded = true;
    emit changed();
}

// The early return on an equal value keeps a two-way QML binding from going round in circles.
#define SETTER(Name, member, Type)                                                                                     \
    void ChatSettingsForm::Name(Type value)                                                                            \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit changed();                                                                                                \
    }
SETTER(setSlowModeIndex, m_slowIndex, int)
SETTER(setAutoDeleteIndex, m_autoIndex, int)
SETTER(setHistoryVisible, m_historyVisible, bool)
SETTER(setSignMessages, m_signMessages, bool)
SETTER(setCallsDisabled, m_callsDisabled, bool)
SETTER(setMembersHidden, m_membersHidden, bool)
#undef SETTER

int ChatSettingsForm::slowModeSeconds() const
{
    const auto &choices = state::admin::slowModeChoices();
    // Index 2 gives the third choice, while -1 gives the loaded seconds back. The range test must
    // come before the cast, since -1 as size_t would be a huge index.
    return m_slowIndex >= 0 && m_slowIndex < int(choices.size()) ? choices[size_t(m_slowIndex)] : m_slowLoaded;
}

int ChatSettingsForm::autoDeleteDays() const
{
    const auto &choices = state::admin::autoDeleteChoices();
    return m_autoIndex >= 0 && m_autoIndex < int(choices.size()) ? choices[size_t(m_autoIndex)] : m_autoLoaded;
}

void ChatSettingsForm::save()
{
    // The wrapper drops the bool result. It takes the task as a parameter, not a capture, so the
    // task lives in the coroutine's frame after the lambda itself is gone.
    state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(saveNow()));
}

QCoro::Task<bool> ChatSettingsForm::saveNow()
{
    if (!m_app || m_saving || !m_loaded)
        co_return false;
    m_saving = true;
    emit changed();
    state::AdminChatSettings settings;
    settings.autodeleteDays = autoDeleteDays();
    settings.callsDisabled = m_callsDisabled;
    settings.historyVisible = m_historyVisible;
    settings.membersHidden = m_membersHidden;
    settings.signMessages = m_signMessages;
    settings.slowmodeSeconds = slowModeSeconds();
    // The page or the app may be destroyed during the request, so both are checked before any
    // member is touched again.
    QPointer self(this);
    QPointer app(m_app);
    const bool ok = co_await app->admin()->setChatSettings(m_chatId, settings);
    if (!self || !app)
        co_return ok;
    m_saving = false;
    emit changed();
    // The page goes back to the info view after a failure too; only the toast depends on the
    // result.
    app->admin()->setChatInfoView(QStringLiteral("info"));
    if (ok)
        app->showToast(l10n::tr(QStringLiteral("Сохранено")));
    co_return ok;
}

} // namespace admin
