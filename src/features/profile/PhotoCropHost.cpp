/*
 * Keeps one cropper host per QML engine, with a slot for the open card. of() finds the host among
 * the engine's direct children or creates it there, and create() hands that same object to QML.
 * open() cancels the card in the slot, then wires the new one so that closing it empties the slot
 * and deletes the model.
 */
#include "features/profile/PhotoCropHost.h"

#include "features/common/AppEnv.h"
#include "l10n/L10n.h"
#include "state/AppState.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace profile {

PhotoCropHost::PhotoCropHost(QObject *parent)
    : QObject(parent)
{ }

PhotoCropHost::~PhotoCropHost()
{
    // Whoever awaits the card gets its answer before the window goes.
    if (m_current)
        m_current->cancel();
}

PhotoCropHost *PhotoCropHost::of(QQmlEngine *engine)
{
    auto *host = engine->findChild<PhotoCropHost *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host : new PhotoCropHost(engine);
}

PhotoCropHost *PhotoCropHost::create(QQmlEngine *engine, QJSEngine *)
{
    PhotoCropHost *host = of(engine);
    // The host already belongs to the engine as its QObject child, so QML must not take ownership
    // too.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

PhotoCropModel *PhotoCropHost::open(QByteArray bytes, bool avatar, double aspect)
{
    if (m_current)
        m_current->cancel();
    auto *model = new PhotoCropModel(std::move(bytes), avatar, aspect, this);
    auto *engine = qobject_cast<QQmlEngine *>(parent());
    connect(model, &PhotoCropModel::failedToProcess, this, [engine] {
        if (!engine)
            return;
        if (state::AppState *app = common::AppEnv::of(engine)->appState())
            app->showToast(l10n::tr(QStringLiteral("Не удалось обработать фото")));
    });
    connect(model, &PhotoCropModel::closedWith, this, [this, model] {
        if (m_current == model) {
            m_current = nullptr;
            emit currentChanged();
        }
        // Deferred, because closedWith is emitted from inside the model's own finish().
        model->deleteLater();
    });
    m_current = model;
    emit currentChanged();
    return model;
}

} // namespace profile
