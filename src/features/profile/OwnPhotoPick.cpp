/*
 * Carries a picked file through reading, cropping and upload as one detached coroutine. pickNow
 * can outlive the object during the crop, so what it needs afterwards is held in locals.
 */
#include "features/profile/OwnPhotoPick.h"

#include "features/profile/PhotoCrop.h"
#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QQmlEngine>

namespace profile {

namespace {

// Parameters by value live in the coroutine frame, and the engine is checked before the cropper
// opens.
QCoro::Task<std::optional<QByteArray>> cropOn(QPointer<QQmlEngine> engine, QByteArray bytes, bool avatar, double aspect)
{
    if (!engine)
        co_return std::nullopt;
    co_return co_await showPhotoCrop(engine, std::move(bytes), avatar, aspect);
}

} // namespace

void OwnPhotoPick::pick(const QString &file, bool banner)
{
    state::detach(pickNow(file, banner), QStringLiteral("OwnPhoto"));
}

QCoro::Task<> OwnPhotoPick::pickNow(QString file, bool banner)
{
    if (file.isEmpty() || !m_app)
        co_return;
    QByteArray bytes = pickedFileBytes(file);
    if (bytes.isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось открыть файл")));
        co_return;
    }
    // A local copy keeps the callable valid if the object goes while the crop is pending.
    Cropper cropper = m_cropper;
    if (!cropper) {
        QPointer<QQmlEngine> engine(qmlEngine(this));
        cropper = [engine](QByteArray b, bool avatar, double aspect) {
            return cropOn(engine, std::move(b), avatar, aspect);
        };
    }
    QPointer<state::AppState> app(m_app);
    const std::optional<QByteArray> cropped = co_await cropper(std::move(bytes), !banner, banner ? 3.0 : 1.0);
    // No result or empty bytes leave the profile untouched.
    if (!cropped || cropped->isEmpty() || !app)
        co_return;
    // Taken from the cropped bytes, since cropping may change the picked file's format.
    const QString ext = imageExtFor(*cropped);
    if (banner)
        co_await app->ownProfile()->setOwnBannerPhoto(*cropped, ext);
    else
        co_await app->ownProfile()->setOwnAvatarPhoto(*cropped, ext);
}

} // namespace profile
