/*
 * Rebuilds a snapshot of the mini chat whenever the mini chat, the messages or the chat list
 * change. setApp ties those three signals to refresh, which clears the old values, resolves the
 * chat, and turns its loaded messages into rows through miniBubbleText. One `changed` at the end
 * announces the whole snapshot, so readers don't see it half built.
 */
#include "features/profile/MiniWindowView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/profiles/ProfileState.h"
#include "state/stores/HistoryState.h"
#include "util/Identity.h"

#include <utility>

namespace profile {

QString miniBubbleText(const model::Message &m)
{
    const QString camera = QStringLiteral("📷 ");
    // Text wins over the labels, so a captioned photo shows "📷 " and its caption, not the photo
    // label.
    if (m.hasText())
        return m.photo ? camera + *m.text : *m.text;
    if (m.voice)
        return QStringLiteral("🎤 ") + l10n::tr(QStringLiteral("Голосовое сообщение"));
    if (m.photo)
        return camera + l10n::tr(QStringLiteral("Фото"));
    return {};
}

MiniWindowView::MiniWindowView(QObject *parent)
    : QObject(parent)
{ }

state::AppState *MiniWindowView::app() const
{
    return m_app;
}

void MiniWindowView::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // Without this, the previous app's signals would go on triggering refresh.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (app) {
        m_links << connect(app->profile(), &state::ProfileState::miniChanged, this, &MiniWindowView::refresh)
                << connect(app, &state::AppState::msgsRevChanged, this, &MiniWindowView::refresh)
                << connect(app, &state::AppState::chatsRevChanged, this, &MiniWindowView::refresh);
    }
    emit appChanged();
    refresh();
}

void MiniWindowView::refresh()
{
    const QString id = m_app ? m_app->profile()->miniChatId() : QString();
    m_shown = !id.isEmpty();
    m_messages.clear();
    m_name.clear();
    m_gradient.clear();
    m_initials.clear();
    m_avatarUrl.clear();
    if (m_shown) {
        const model::Chat *listed = m_app->chatList()->find(id);
        // The open chat may have another id than `id`, so the history lookup below goes by
        // `chat.id`.
        const model::Chat chat = listed ? *listed : m_app->nav()->activeChat();
        m_name = chat.name;
        const util::Identity look = util::displayFor(chat.name);
        // The chat's own colours and initials win; those derived from its name fill the gaps.
        m_gradient = chat.av.isEmpty() ? look.gradient : chat.av;
        m_initials = chat.txt.isEmpty() ? look.initials : chat.txt;
        m_avatarUrl = chat.avatarUrl;
        // With no loaded history the panel is still shown, with an empty message list.
        if (const state::MessageList *list = m_app->history()->list(chat.id)) {
            for (const state::MessagePtr &m : *list) {
                const QString text = miniBubbleText(*m);
                if (!text.isEmpty())
                    m_messages.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("out"), m->out},
                        {QStringLiteral("time"), m->timeLabel()}});
            }
        }
    }
    emit changed();
}

} // namespace profile
