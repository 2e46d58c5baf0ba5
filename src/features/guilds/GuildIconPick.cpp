/*
 * Carries a picked file through reading, cropping and saving in one coroutine, ending quietly on a
 * dismissal and with a toast when the file gives no bytes or the save fails.
 */
#include "features/guilds/GuildIconPick.h"

#include "features/profile/PhotoCrop.h"
#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"

#include <QQmlEngine>

namespace guilds {

namespace {

QCoro::Task<std::optional<QByteArray>> cropOn(QPointer<QQmlEngine> engine, QByteArray bytes)
{
    if (!engine)
        co_return std::nullopt;
    co_return co_await profile::showPhotoCrop(engine, std::move(bytes), true, 1.0);
}

} // namespace

void GuildIconPick::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
}

void GuildIconPick::pick(const QString &guildId, const QString &file)
{
    state::detach(pickNow(guildId, file), QStringLiteral("GuildIcon"));
}

QCoro::Task<> GuildIconPick::pickNow(QString guildId, QString file)
{
    if (file.isEmpty() || guildId.isEmpty() || !m_app)
        co_return;
    QByteArray bytes = profile::pickedFileBytes(file);
    if (bytes.isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось открыть файл")));
        co_return;
    }
    // The local copy keeps the callable alive through the await, even if setCropper() replaces the
    // member.
    Cropper cropper = m_cropper;
    if (!cropper) {
        // cropOn() takes the engine by value, so its frame does not depend on the lambda's
        // capture; a null engine ends the run like a cancel.
        QPointer<QQmlEngine> engine(qmlEngine(this));
        cropper = [engine](QByteArray b) { return cropOn(engine, std::move(b)); };
    }
    QPointer<state::AppState> app(m_app);
    const std::optional<QByteArray> cropped = co_await cropper(std::move(bytes));
    if (!cropped || cropped->isEmpty() || !app)
        co_return;
    // The extension is worked out from the cropped bytes, not from the picked file's name.
    const bool saved = co_await app->guilds()->setGuildIcon(guildId, *cropped, profile::imageExtFor(*cropped));
    if (!saved && app)
        app->showToast(l10n::tr(QStringLiteral("Не удалось обновить")));
}

} // namespace guilds
