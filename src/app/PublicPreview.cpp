/*
 * Shows a signed-out user the card of one public chat in place of the sign-in gate. enter() keeps
 * the slug and follows the gate's status; the first signed-out status turns the gate's preview
 * flag on and starts one request, whose answer becomes the card. An answer without a chat, a
 * sign-in or exitToAuth() turns the flag off again.
 */
#include "app/PublicPreview.h"

#include "app/SessionGate.h"
#include "l10n/L10n.h"
#include "models/InvitePreview.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/admin/AdminState.h"
#include "util/Identity.h"

#include <QPointer>
#include <QQmlEngine>

#include <cmath>

namespace app {

PublicPreview::PublicPreview(QObject *parent)
    : QObject(parent)
{ }

PublicPreview *PublicPreview::of(QQmlEngine *engine)
{
    // The new object is made a direct child of the engine, so the next call finds it here and the
    // engine deletes it.
    if (auto *existing = engine->findChild<PublicPreview *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PublicPreview(engine);
}

PublicPreview *PublicPreview::create(QQmlEngine *engine, QJSEngine *)
{
    PublicPreview *preview = of(engine);
    QQmlEngine::setObjectOwnership(preview, QQmlEngine::CppOwnership);
    return preview;
}

QString PublicPreview::compactCount(qint64 count)
{
    const auto scaled = [](double quotient, const char *suffix) {
        // One decimal below 10 (rounded), none from 10 on.
        const QString digits
            = quotient < 10 ? QString::number(quotient, 'f', 1) : QString::number(qint64(std::llround(quotient)));
        return digits + QLatin1String(suffix);
    };
    if (count > 999'999)
        return scaled(double(count) / 1'000'000, "M");
    if (count < 1000)
        return QString::number(count);
    // 1,234 gives 1.234 and so "1.2K"; 12,600 gives 12.6, which is rounded to "13K".
    return scaled(double(count) / 1000, "K");
}

QString PublicPreview::countLineFor(qint64 count, const QString &kind)
{
    return compactCount(count) + u' '
        + (kind == QLatin1String("channel") ? l10n::tr(QStringLiteral("подписчиков"))
                                            : l10n::tr(QStringLiteral("участников")));
}

PublicPreview::Card PublicPreview::cardOf(const model::InvitePreview &preview)
{
    const model::Chat &chat = preview.chat;
    const util::Identity look = util::displayFor(chat.name);
    Card card;
    card.name = chat.name;
    // The chat's own gradient and initials win; those derived from its name only fill the gaps.
    card.gradient = chat.av.isEmpty() ? look.gradient : chat.av;
    card.initials = chat.txt.isEmpty() ? look.initials : chat.txt;
    card.avatarUrl = chat.avatarUrl;
    card.handle = chat.username;
    card.description = chat.description;
    card.kind = chat.kind;
    card.verified = chat.verified;
    card.members = preview.memberCount;
    return card;
}

void PublicPreview::enter(state::AppState &app, SessionGate &gate, const QString &slug)
{
    m_slug = slug;
    m_asked = false;
    // A repeated call starts over with its own slug, and dropping the former link keeps a single
    // status connection.
    disconnect(m_statusLink);
    m_statusLink
        = connect(&gate, &SessionGate::statusChanged, this, [this, app = QPointer(&app), gate = QPointer(&gate)] {
              if (app && gate)
                  statusSeen(*app, *gate);
          });
    // The status may be settled already, and the signal comes only on a change.
    statusSeen(app, gate);
}

void PublicPreview::statusSeen(state::AppState &app, SessionGate &gate)
{
    if (gate.status() == SessionGate::Status::SignedIn) {
        // With the link gone, a later sign-out does not bring the preview back until enter() is
        // called again.
        disconnect(m_statusLink);
        gate.setPublicPreview(false);
        return;
    }
    if (gate.status() != SessionGate::Status::SignedOut || m_asked || m_slug.isEmpty())
        return;
    m_asked = true;
    // Emptied before the flag is set, so the preview screen opens as loading and not with an
    // earlier card.
    clear();
    gate.setPublicPreview(true);
    // The lambda captures nothing: a coroutine's parameters live in its frame, while captures
    // would die with the temporary lambda at the first suspension.
    state::detach(
        [](QPointer<PublicPreview> self, QPointer<state::AppState> app, QPointer<SessionGate> gate,
            QString slug) -> QCoro::Task<> {
            const auto got = co_await app->admin()->previewInvite(slug);
            // Either object may have been destroyed during the wait.
            if (!self || !gate)
                co_return;
            if (!got || got->chat.kind.isEmpty()) {
                gate->setPublicPreview(false); // nothing to show of it: the gate as usual
                co_return;
            }
            self->setCard(cardOf(*got));
        }(QPointer(this), QPointer(&app), QPointer(&gate), m_slug),
        QStringLiteral("PublicPreview"));
}

void PublicPreview::setCard(const Card &card)
{
    m_card = card;
    m_loaded = true;
    emit changed();
}

void PublicPreview::clear()
{
    m_card = Card();
    m_loaded = false;
    emit changed();
}

void PublicPreview::exitToAuth()
{
    if (auto *engine = qobject_cast<QQmlEngine *>(parent()))
        SessionGate::of(engine)->setPublicPreview(false);
    emit exitRequested();
}

} // namespace app
