// The sign-in card's profile photo: file choice, reading and cropping.
#include "features/auth/AuthSignInState.h"

#include "features/profile/PhotoCrop.h"
#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QFile>
#include <QPointer>

namespace auth {

void AuthSignInState::setAvatarBytes(const QByteArray &bytes)
{
    m_avatarBytes = bytes;
    // Made once here, not on every read: the card's properties are read again at each keystroke.
    if (bytes.isEmpty()) {
        m_avatarPhoto.clear();
    } else {
        const QString ext = profile::imageExtFor(bytes);
        const QString type = ext == QLatin1String("jpg") ? QStringLiteral("jpeg") : ext;
        m_avatarPhoto = QUrl(QStringLiteral("data:image/%1;base64,").arg(type) + QString::fromLatin1(bytes.toBase64()));
    }
    emit changed();
}

void AuthSignInState::clearAvatar()
{
    if (m_avatarBytes.isEmpty())
        return;
    setAvatarBytes({});
}

void AuthSignInState::pickAvatar()
{
    emit avatarPickRequested();
}

void AuthSignInState::avatarFileChosen(const QUrl &file)
{
    if (file.isEmpty())
        return;
    QByteArray bytes;
    QFile in(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (bytes.isEmpty()) {
        if (m_backend)
            m_backend->showToast(l10n::tr(QStringLiteral("Не удалось открыть файл")));
        return;
    }
    state::detach(cropAvatar(std::move(bytes)), QStringLiteral("AuthSignIn"));
}

QCoro::Task<void> AuthSignInState::cropAvatar(QByteArray bytes)
{
    if (!m_cropper)
        co_return;
    QPointer<AuthSignInState> self(this);
    const std::optional<QByteArray> cropped = co_await m_cropper(std::move(bytes));
    // Dropped when the card left the screen meanwhile, or the crop was cancelled.
    if (!self || !cropped || cropped->isEmpty())
        co_return;
    setAvatarBytes(*cropped);
}

} // namespace auth
