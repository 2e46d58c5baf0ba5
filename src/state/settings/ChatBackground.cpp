/*
 * Takes a picked image through a chain of checks before it becomes the chat background. The bytes
 * are read and test-decoded locally, uploaded, fetched back through the second port and
 * test-decoded again. Only when all of this succeeds does the uploaded path reach the settings;
 * every earlier exit leaves them untouched.
 */
#include "state/settings/ChatBackground.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/composer/FileIntake.h"
#include "state/settings/SettingsState.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcChatBackground, "app.state.chatbackground")

namespace state {

namespace {

QString lookUp(const char *text)
{
    return l10n::L10n::I().tr(QString::fromUtf8(text));
}

} // namespace

ChatBackground::ChatBackground(StateContext &ctx, SettingsState &settings, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_settings(settings)
{ }

std::optional<QString> ChatBackground::undecodable(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64); // MiB: a small file may still claim a huge canvas
    // A small decode: a big picture costs little.
    const QSize full = reader.size();
    // Keeps the proportions at 32 pixels wide: 4000x3000 becomes 32x24. A very flat picture such
    // as 4000x100 would come to height 0, so the height is at least 1. The product is computed in
    // 64 bits so that a huge claimed height cannot overflow.
    if (full.isValid() && full.width() > 0)
        reader.setScaledSize(QSize(32, std::max(1, int(qint64(full.height()) * 32 / full.width()))));
    if (!reader.read().isNull())
        return std::nullopt;
    return reader.errorString();
}

void ChatBackground::pick(const QString &picked)
{
    detach(pickNow(picked), QStringLiteral("ChatBackground"));
}

QCoro::Task<> ChatBackground::pickNow(QString picked)
{
    if (picked.isEmpty())
        co_return;
    const auto bytes = SettingsState::readPicked(picked, intake::kReadLimitBytes);
    if (!bytes || bytes->isEmpty()) {
        m_ctx.showToast(lookUp("Не удалось загрузить фон"));
        co_return;
    }
    const QUrl url(picked);
    // A file address is turned into a local path before the suffix is taken; "Photo.PNG" gives
    // "png", and a name without a suffix counts as "jpg".
    QString ext = QFileInfo(url.isLocalFile() ? url.toLocalFile() : picked).suffix().toLower();
    if (ext.isEmpty())
        ext = QStringLiteral("jpg");
    if (const auto error = undecodable(*bytes)) {
        qCWarning(lcChatBackground).noquote().nospace() << "chat background: undecodable (" << ext << "): " << *error;
        m_ctx.showToast(lookUp("Формат фона не поддерживается, выберите JPG или PNG"));
        co_return;
    }
    if (!m_ports.upload || !m_ports.fetchBack) {
        m_ctx.showToast(lookUp("Не удалось отправить фон на сервер"));
        co_return;
    }
    // Both awaits can outlast this object, so self is tested after each one before any member is
    // touched.
    QPointer self(this);
    const services::Result<QString> uploaded = co_await m_ports.upload(*bytes, ext);
    if (!self)
        co_return;
    if (!uploaded.ok() || !uploaded.value || uploaded.value->isEmpty()) {
        m_ctx.showToast(lookUp("Не удалось отправить фон на сервер"));
        co_return;
    }
    const QString path = *uploaded.value;
    FetchedBack back = co_await m_ports.fetchBack(path);
    if (!self)
        co_return;
    if (back.failedStage.isEmpty()) {
        // A fetch that succeeded may still have returned something other than a picture, so a
        // failed decode is recorded as one more stage and shares the report below.
        if (const auto error = undecodable(back.bytes)) {
            back.failedStage = QStringLiteral("decode");
            back.error = *error;
        }
    }
    if (!back.failedStage.isEmpty()) {
        qCWarning(lcChatBackground).noquote().nospace()
            << "chat background check failed at " << back.failedStage << ": " << back.error;
        m_ctx.showToast(lookUp("Фон загружен, но сервер не отдаёт его обратно") + QStringLiteral(" (")
            + back.failedStage + QLatin1Char(')'));
        co_return;
    }
    m_settings.setChatBackground(path);
}

} // namespace state
