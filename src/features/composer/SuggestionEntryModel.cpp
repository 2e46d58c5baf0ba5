/*
 * Decides which suggestion dialog the composer offers for the open chat, and opens it. setApp ties
 * the model to the navigation state, whose signals run refresh; refresh derives the mode and the
 * channel id, and open acts on that pair.
 */
#include "features/composer/SuggestionEntryModel.h"

#include "state/AppState.h"
#include "state/composer/PostingRights.h"
#include "state/navigation/NavigationState.h"
#include "state/stickers/StickerSends.h"

namespace composer {

SuggestionEntryModel::SuggestionEntryModel(QObject *parent)
    : QObject(parent)
{ }

void SuggestionEntryModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // Without this the former state's signals would go on running refresh after the switch.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (app) {
        // The open chat, and its administration state once it arrives.
        m_links << connect(app->nav(), &state::NavigationState::activeChanged, this, &SuggestionEntryModel::refresh);
        m_links << connect(app->nav(), &state::NavigationState::peopleChanged, this, &SuggestionEntryModel::refresh);
    }
    emit appChanged();
    refresh();
}

void SuggestionEntryModel::refresh()
{
    Mode mode = Mode::None;
    m_chatId.clear();
    if (m_app) {
        const model::Chat chat = m_app->nav()->activeChat();
        if (!chat.id.isEmpty() && chat.kind == QLatin1String("channel")) {
            m_chatId = chat.id;
            mode = m_app->posting()->canIPost(chat) ? Mode::Review : Mode::Suggest;
        }
    }
    // m_chatId is already up to date at this point: moving between two channels of the same mode
    // emits nothing, yet open() goes to the new one.
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void SuggestionEntryModel::open()
{
    if (!m_app || m_chatId.isEmpty())
        return;
    if (m_mode == Mode::Review)
        m_app->stickerSends()->openSuggestionReview(m_chatId);
    else if (m_mode == Mode::Suggest)
        m_app->stickerSends()->openSuggestPost(m_chatId);
}

} // namespace composer
