/*
 * Loads a channel's suggested posts into rows for QML and sends the approve and reject decisions.
 * A change of app or chat id starts a load, and so does a finished decision. Loads and decisions
 * are coroutines that run on after their caller returns, so each checks after its wait that the
 * model still exists.
 */
#include "features/composer/SuggestionReviewModel.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stickers/StickerSends.h"

#include <QVariantMap>

#include <cmath>

namespace composer {

SuggestionReviewModel::SuggestionReviewModel(QObject *parent)
    : QObject(parent)
{ }

void SuggestionReviewModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit inputChanged();
    reload();
}

void SuggestionReviewModel::setChatId(const QString &chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    emit inputChanged();
    reload();
}

void SuggestionReviewModel::reload()
{
    // Either input may be set first: the first one alone starts nothing, the second one loads.
    if (m_app && !m_chatId.isEmpty())
        state::detach(load(), QStringLiteral("SuggestionReview"));
}

QCoro::Task<> SuggestionReviewModel::load()
{
    QPointer self(this);
    // Marks this load as the newest. If load 1 answers after load 2 has started, it finds
    // m_request at 2 and drops its list.
    const quint64 request = ++m_request;
    const QList<model::SuggestionPost> list = co_await m_app->stickerSends()->listSuggestions(m_chatId);
    if (!self || request != m_request)
        co_return; // closed, or a newer load decides
    m_posts.clear();
    for (const model::SuggestionPost &p : list) {
        const QString author = p.authorName.isEmpty() ? l10n::tr(QStringLiteral("Аноним")) : p.authorName;
        m_posts << QVariantMap{
            {QStringLiteral("id"), p.id}, {QStringLiteral("author"), author}, {QStringLiteral("text"), p.text}};
    }
    m_loaded = true;
    emit postsChanged();
}

void SuggestionReviewModel::approve(const QString &suggestionId)
{
    if (m_app)
        state::detach(decide(suggestionId, true), QStringLiteral("SuggestionReview"));
}

void SuggestionReviewModel::reject(const QString &suggestionId)
{
    if (m_app)
        state::detach(decide(suggestionId, false), QStringLiteral("SuggestionReview"));
}

// The id is held by value, as the coroutine may still need it after approve or reject has
// returned.
QCoro::Task<> SuggestionReviewModel::decide(QString suggestionId, bool approve)
{
    QPointer self(this);
    co_await m_app->stickerSends()->decideSuggestion(m_chatId, suggestionId, approve);
    if (!self || !m_app)
        co_return;
    reload();
}

QColor SuggestionReviewModel::labelOn(const QColor &accent)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance
        = 0.2126 * linear(accent.redF()) + 0.7152 * linear(accent.greenF()) + 0.0722 * linear(accent.blueF());
    // Pure yellow has 0.2126 + 0.7152 = 0.9278 and gets the dark label; pure red has 0.2126 and
    // gets white.
    return luminance > 0.55 ? QColor(17, 17, 24) : QColor(Qt::white);
}

} // namespace composer
