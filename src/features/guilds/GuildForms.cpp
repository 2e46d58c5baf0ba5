/*
 * Backs the guild dialogs with two QML objects that pass requests to the app's GuildState and
 * mirror the progress in flags, announced by one shared changed signal. The invokable actions that
 * need a request hand a coroutine to state::detach; it checks its preconditions, raises a flag
 * where a second press must be held off, awaits the guild state and settles the flags. A dialog
 * can be destroyed during an await, so coroutines that touch members afterwards first test a
 * QPointer to themselves. Joining takes two passes through proceed(): the first fills the preview,
 * the second joins.
 */
#include "features/guilds/GuildForms.h"

#include "features/guilds/GuildViewRules.h"
#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"
#include "util/InviteLinks.h"

#include <QClipboard>
#include <QGuiApplication>

namespace guilds {

// ---- create and join ----

GuildCreateForm::GuildCreateForm(QObject *parent)
    : QObject(parent)
{ }

void GuildCreateForm::setApp(state::AppState *app)
{
    // Setting the same app again must do nothing, or the opening mode would be read anew and undo
    // the user's own switch.
    if (app == m_app)
        return;
    m_app = app;
    // The opening mode is taken once, so a later change of the flag does not switch the form.
    if (m_app)
        m_joinMode = m_app->guilds()->createJoin();
    emit changed();
}

QVariantList GuildCreateForm::templates() const
{
    // Keys are plain ASCII and stay untranslated, as the form's default template is one of them;
    // titles and subtitles are Russian source texts, looked up at each call.
    const auto t = [](const char *key, const char *title, const char *subtitle) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("title"), l10n::tr(QString::fromUtf8(title))},
            {QStringLiteral("subtitle"), l10n::tr(QString::fromUtf8(subtitle))}};
    };
    return {t("scratch", "С нуля", "#общий + голосовой"), t("friends", "Друзья", "чат, мемы, киновечер"),
        t("gaming", "Игровое", "лобби, катки, клипы"), t("community", "Сообщество", "правила, анонсы, флудилка")};
}

QString GuildCreateForm::joinLabel() const
{
    if (m_preview.isEmpty())
        return l10n::tr(QStringLiteral("Продолжить"));
    return m_preview.value(QStringLiteral("alreadyMember")).toBool() ? l10n::tr(QStringLiteral("Открыть"))
                                                                     : l10n::tr(QStringLiteral("Войти"));
}

void GuildCreateForm::create()
{
    state::detach(createNow(), QStringLiteral("GuildCreate"));
}

// An empty preview is the sign that the lookup is still to do. A hit fills it, so the next press
// joins; a miss leaves it empty, so the next press looks up again.
void GuildCreateForm::proceed()
{
    state::detach(m_preview.isEmpty() ? lookupNow() : joinNow(), QStringLiteral("GuildCreate"));
}

QCoro::Task<> GuildCreateForm::createNow()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty() || m_busy || !m_app)
        co_return;
    QPointer self(this);
    // Set before the await, because the event loop runs on during the request and a second press
    // would pass the check above.
    m_busy = true;
    emit changed();
    const bool ok = co_await m_app->guilds()->createGuild(name, m_template);
    // A failed request frees the form for another try. After a success busy stays set, so a
    // further press creates no second guild.
    if (self && !ok) {
        m_busy = false;
        emit changed();
    }
}

QCoro::Task<> GuildCreateForm::lookupNow()
{
    const QString slug = slugOf(m_invite);
    if (slug.isEmpty() || m_busy || !m_app)
        co_return;
    QPointer self(this);
    m_busy = true;
    m_invalid = false;
    // The old preview goes before the request, so the button returns to its lookup label and a
    // miss cannot leave another guild on show.
    m_preview.clear();
    emit changed();
    const auto found = co_await m_app->guilds()->previewSlug(slug);
    if (!self)
        co_return;
    m_busy = false;
    if (found) {
        m_preview = {{QStringLiteral("name"), found->guild.name}, {QStringLiteral("iconUrl"), found->guild.iconUrl},
            {QStringLiteral("memberCount"), found->guild.memberCount},
            {QStringLiteral("alreadyMember"), found->alreadyMember}};
    } else {
        m_invalid = true;
    }
    emit changed();
}

QCoro::Task<> GuildCreateForm::joinNow()
{
    if (m_busy || !m_app)
        co_return;
    QPointer self(this);
    QPointer<state::AppState> app = m_app;
    m_busy = true;
    emit changed();
    const bool ok = co_await m_app->guilds()->joinBySlug(slugOf(m_invite));
    // The success path uses only the guarded app, so the dialog is closed even if this form has
    // gone. A failure keeps the preview, so the next press tries to join again.
    if (ok) {
        if (app)
            app->guilds()->closeCreate();
        co_return;
    }
    if (self) {
        m_busy = false;
        m_invalid = true;
        emit changed();
    }
}

// ---- dialogs ----

GuildDialogForm::GuildDialogForm(QObject *parent)
    : QObject(parent)
{ }

void GuildDialogForm::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit changed();
}

QString GuildDialogForm::linkText() const
{
    // Failure is tested first, because the token is empty then too and the text would stay at the
    // creating line.
    if (m_failed)
        return l10n::tr(QStringLiteral("Не удалось создать ссылку"));
    if (m_token.isEmpty())
        return l10n::tr(QStringLiteral("Создание…"));
    return util::talvikLinkShort(m_token);
}

void GuildDialogForm::submit(
    const QString &what, const QString &guildId, const QString &parentId, const QString &name, const QString &kind)
{
    state::detach(submitAndClose(what, guildId, parentId, name, kind), QStringLiteral("GuildDialog"));
}

// The strings are taken by value because the caller's may be gone once the coroutine suspends. A
// blank name, a request already running or a failed one gives false, and done is not sent.
QCoro::Task<> GuildDialogForm::submitAndClose(
    QString what, QString guildId, QString parentId, QString name, QString kind)
{
    QPointer self(this);
    const bool ok = co_await submitNow(what, guildId, parentId, name, kind);
    if (self && ok)
        emit done();
}

QCoro::Task<bool> GuildDialogForm::submitNow(
    QString what, QString guildId, QString parentId, QString name, QString kind)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || m_submitting || !m_app)
        co_return false;
    QPointer self(this);
    m_submitting = true;
    emit changed();
    bool ok = false;
    // Anything other than "category" creates a channel; kind and parentId are used only there.
    if (what == QLatin1String("category"))
        ok = co_await m_app->guilds()->createCategory(guildId, trimmed);
    else
        ok = co_await m_app->guilds()->createChannel(guildId, trimmed, kind, parentId);
    if (self) {
        m_submitting = false;
        emit changed();
    }
    co_return ok;
}

void GuildDialogForm::ensureInvite(const QString &guildId)
{
    // A token, a failure or a request in flight each ends the call, so QML may call this
    // repeatedly and still get one invite.
    if (!m_token.isEmpty() || m_failed || m_creating)
        return;
    state::detach(createInviteNow(guildId), QStringLiteral("GuildDialog"));
}

QCoro::Task<> GuildDialogForm::createInviteNow(QString guildId)
{
    if (!m_app)
        co_return;
    QPointer self(this);
    m_creating = true;
    const auto link = co_await m_app->guilds()->createInvite(guildId);
    if (!self)
        co_return;
    m_creating = false;
    // A reply with an empty token counts as a failure, since linkText() reads an empty token as
    // still being created.
    if (link && !link->token.isEmpty())
        m_token = link->token;
    else
        m_failed = true;
    emit changed();
}

void GuildDialogForm::copy()
{
    if (m_token.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(util::talvikLink(m_token));
    // With kCopiedMs at 1500, presses at 0 and 1000 ms show the mark until 1500 ms, not 2500.
    m_copied = true;
    emit changed();
    // Each press starts its own timer; the first to end clears the mark. A closed dialog hears nothing.
    QTimer::singleShot(kCopiedMs, this, [this] {
        m_copied = false;
        emit changed();
    });
}

QString GuildDialogForm::deleteSentence(const QString &channelName)
{
    // The template is translated first; a name never changes which translation is found.
    QString sentence = l10n::tr(QStringLiteral("Канал «%1» будет удалён. Сообщения в нём пропадут."));
    // replace() does not search the text it inserts, so a channel named "%1" appears under that
    // name.
    return sentence.replace(QStringLiteral("%1"), channelName);
}

void GuildDialogForm::deleteChannel(const QString &guildId, const QString &channelId)
{
    state::detach(deleteChannelNow(guildId, channelId), QStringLiteral("GuildDialog"));
}

QCoro::Task<> GuildDialogForm::deleteChannelNow(QString guildId, QString channelId)
{
    if (!m_app)
        co_return;
    // Only the app is used after the await, so the failure toast still appears when the dialog has
    // closed.
    QPointer<state::AppState> app = m_app;
    const bool ok = co_await app->guilds()->deleteChannel(guildId, channelId);
    if (!ok && app)
        app->showToast(l10n::tr(QStringLiteral("Не удалось удалить канал")));
}

} // namespace guilds
