/*
 * Answers preview lookups from a per-session store and fetches a missing one in the background.
 * The first lookup returns none and starts fetch, which stores the answer and emits
 * previewAnswered, so callers ask again on that signal.
 */
#include "state/messages/LinkPreviewState.h"

#include "state/Detach.h"
#include "state/StateContext.h"

#include <QPointer>

namespace state {

LinkPreviewState::LinkPreviewState(StateContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{ }

std::optional<model::LinkPreview> LinkPreviewState::linkPreviewFor(const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    const auto it = m_previews.constFind(url);
    if (it != m_previews.constEnd())
        return *it;
    if (m_ctx.backend() && !m_loading.contains(url)) {
        m_loading.insert(url);
        detach(fetch(url), QStringLiteral("linkPreviewFor"));
    }
    return std::nullopt;
}

QCoro::Task<> LinkPreviewState::fetch(QString url)
{
    QPointer<LinkPreviewState> self(this);
    const quint64 session = m_session;
    auto answer = co_await m_ctx.backend()->unfurlLink(url);
    // The session check also protects m_loading, where the new session may be loading the same
    // address.
    if (!self || session != m_session)
        co_return;
    // A failed call is remembered as "no preview" too: the address is not asked again this session.
    std::optional<model::LinkPreview> preview = answer.ok() ? std::move(*answer.value) : std::nullopt;
    m_loading.remove(url);
    // Stored before the signal, so a listener that looks the address up finds the answer.
    m_previews.insert(url, std::move(preview));
    emit previewAnswered(url);
}

void LinkPreviewState::clearSession()
{
    ++m_session;
    m_previews.clear();
    m_loading.clear();
    emit cleared();
}

} // namespace state
