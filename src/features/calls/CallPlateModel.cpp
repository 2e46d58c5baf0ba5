/*
 * Presents the call of one chat as a state text, a participant count and a few avatars. No copy of
 * the call is kept: getters read it from the CallSignals object each time, and `changed` tells
 * bindings to read again. The texts and avatars are empty unless shown() holds, while open() does
 * not depend on it.
 */
#include "features/calls/CallPlateModel.h"

#include "features/calls/CallPalette.h"
#include "l10n/L10n.h"
#include "state/calls/CallSignals.h"
#include "util/Identity.h"

#include <QVariantMap>

namespace calls {

namespace {

state::CallSignals *signalsOf(QObject *o)
{
    return qobject_cast<state::CallSignals *>(o);
}

} // namespace

CallPlateModel::CallPlateModel(QObject *parent)
    : QObject(parent)
{ }

void CallPlateModel::setCalls(QObject *calls)
{
    if (calls == m_calls)
        return;
    if (m_calls)
        disconnect(m_calls, nullptr, this, nullptr);
    m_calls = calls;
    // An object of another type is stored but gets no connections, and the getters, which cast
    // again, then find no call.
    if (state::CallSignals *s = signalsOf(calls)) {
        connect(s, &state::CallSignals::callChanged, this, &CallPlateModel::changed);
        // Needed for the duration in stateText to advance during a call.
        connect(s, &state::CallSignals::callSecondsChanged, this, &CallPlateModel::changed);
    }
    emit callsChanged();
    emit changed();
}

void CallPlateModel::setChatId(const QString &chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
    emit changed();
}

bool CallPlateModel::shown() const
{
    state::CallSignals *s = signalsOf(m_calls);
    if (!s || !s->call())
        return false;
    const model::CallState &call = *s->call();
    // The empty check keeps a plate without a chat from matching a call whose chat id is empty
    // too.
    return call.phase != QLatin1String("ended") && !m_chatId.isEmpty() && call.chatId == m_chatId;
}

QString CallPlateModel::stateText() const
{
    if (!shown())
        return {};
    // shown() has already established that the cast and the call are not null.
    state::CallSignals *s = signalsOf(m_calls);
    if (s->call()->phase == QLatin1String("active"))
        return l10n::tr(QStringLiteral("Идёт звонок")) + QStringLiteral(" · ")
            + CallPalette::fmtCallDuration(s->callSeconds());
    // Any phase other than "active" and "ended" ends up here.
    return l10n::tr(QStringLiteral("Вызов…"));
}

QString CallPlateModel::countText() const
{
    if (!shown() || signalsOf(m_calls)->call()->participants.isEmpty())
        return {};
    return CallPalette::participantsLabel(signalsOf(m_calls)->call()->participants.size());
}

QVariantList CallPlateModel::avatars() const
{
    QVariantList out;
    if (!shown())
        return out;
    for (const model::Participant &p : signalsOf(m_calls)->call()->participants) {
        // Limits only the avatars; countText still counts everyone.
        if (out.size() == kMaxAvatars)
            break;
        const util::Identity look = util::displayFor(p.name);
        out << QVariantMap{{QStringLiteral("gradient"), look.gradient}, {QStringLiteral("initials"), look.initials}};
    }
    return out;
}

void CallPlateModel::open()
{
    if (state::CallSignals *s = signalsOf(m_calls))
        s->focusCall();
}

} // namespace calls
