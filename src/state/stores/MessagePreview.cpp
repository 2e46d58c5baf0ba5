/*
 * Builds the single line that stands for a message, and picks which line a chat row uses.
 * msgPreview reduces a record to text or a labelled placeholder, and ownPreview puts the sender's
 * mark in front. chatPreviewLine calls both when the service's preview gives nothing readable.
 * shownPreview works later, on the finished string alone: it recognises those placeholders and
 * translates them for display.
 */
#include "state/stores/MessagePreview.h"

#include "crypto/E2eeEnvelope.h"
#include "l10n/L10n.h"
#include "util/EqShare.h"
#include "util/Markdown.h"

#include <QRegularExpression>

namespace state {

// The first part found decides the line, so a photo with a caption reads as its caption. An empty
// result means the message has nothing to show, and chatPreviewLine then keeps the service's
// preview.
QString msgPreview(const model::Message &m)
{
    if (m.text && !m.text->isEmpty()) {
        if (crypto::E2eeEnvelope::isEncrypted(*m.text))
            return QStringLiteral("Старое зашифрованное сообщение");
        if (util::parseEqShare(*m.text))
            return l10n::tr(QStringLiteral("Настройки эквалайзера"));
        return util::previewWithoutSpoilers(*m.text);
    }
    if (m.voice)
        return QStringLiteral("🎤 ") + l10n::tr(QStringLiteral("Голосовое сообщение"));
    if (m.circle)
        return QStringLiteral("🎥 ") + l10n::tr(QStringLiteral("Видеосообщение"));
    // A system record of some other kind matches none of the three and falls through to the checks
    // below.
    if (m.system) {
        if (m.system->kind == QLatin1String("join"))
            return l10n::tr(QStringLiteral("Новый участник"));
        if (m.system->kind == QLatin1String("avatar_change"))
            return l10n::tr(QStringLiteral("Обновлено фото"));
        if (m.system->kind == QLatin1String("name_change"))
            return l10n::tr(QStringLiteral("Изменено название"));
    }
    if (m.call) {
        return QStringLiteral("📞 ")
            + (m.call->result == QLatin1String("missed") ? l10n::tr(QStringLiteral("Пропущенный звонок"))
                                                         : l10n::tr(QStringLiteral("Звонок")));
    }
    if (m.poll) {
        const QString &q = m.poll->question;
        // A question that is still an encrypted label or carries the lock gives way to the generic
        // word.
        if (!model::PollData::isE2eeWireLabel(q) && !q.startsWith(QStringLiteral("🔒")))
            return QStringLiteral("📊 ") + q;
        return QStringLiteral("📊 ") + l10n::tr(QStringLiteral("Опрос"));
    }
    if (m.photo)
        return QStringLiteral("Фото");
    if (m.sticker || m.customSticker)
        return QStringLiteral("Стикер");
    if (m.gif)
        return QStringLiteral("GIF");
    if (m.attach)
        return m.attach->title;
    if (m.media.isEmpty())
        return QString();
    // Mixed or other files share the last line: one image gives "📷 Фото", three give "📷 Фото (3)",
    // an image with a video "📎 Файлы (2)".
    bool allImages = true;
    bool allVideos = true;
    for (const auto &f : m.media) {
        allImages = allImages && f.isImage;
        allVideos = allVideos && f.kind == QLatin1String("video");
    }
    const auto n = m.media.size();
    if (allImages)
        return n == 1 ? QStringLiteral("📷 Фото") : QStringLiteral("📷 Фото (%1)").arg(n);
    if (allVideos)
        return n == 1 ? QStringLiteral("📹 Видео") : QStringLiteral("📹 Видео (%1)").arg(n);
    return QStringLiteral("📎 Файлы (%1)").arg(n);
}

QString ownPreview(const QString &preview)
{
    return preview.startsWith(QStringLiteral("📞")) ? preview : QStringLiteral("Ты: ") + preview;
}

QString shownPreview(const QString &preview)
{
    static const QString mine = QStringLiteral("Ты: ");
    // The mark is translated apart and the rest goes through again, since the pattern below is
    // anchored at both ends and would not match behind it.
    if (preview.startsWith(mine))
        return l10n::tr(mine) + shownPreview(preview.mid(mine.size()));
    if (util::parseEqShare(preview))
        return l10n::tr(QStringLiteral("Настройки эквалайзера"));
    // The fixed lines of messages without a text: an emoji, a label and a count, each piece looked up alone.
    static const QRegularExpression fixed(QStringLiteral(
        "^((?:📷|📎|📞|🎤|🎥|📹|📊) )?(Фото|Файл|Файлы|Видео|Звонок|Пропущенный звонок|Голосовое сообщение|"
        "Видеосообщение|Опрос|Стикер|Старое зашифрованное сообщение|Пересланные сообщения|Новый участник|"
        "Обновлено фото|Изменено название)( \\(\\d+\\))?$"));
    const QRegularExpressionMatch m = fixed.match(preview);
    if (!m.hasMatch())
        return preview;
    // "📷 Фото (3)" splits into "📷 ", "Фото" and " (3)"; a group that did not take part is an empty
    // string, so a bare label works too.
    return m.captured(1) + l10n::tr(m.captured(2)) + m.captured(3);
}

bool previewFollowsMessages(const QString &servicePreview)
{
    return servicePreview.isEmpty() || servicePreview.contains(QStringLiteral("🔒"))
        || servicePreview.contains(QStringLiteral("Старое зашифрованное сообщение"));
}

QString chatPreviewLine(const model::Chat &chat, const MessageList *loaded)
{
    const QString &prev = chat.prev;
    if (!previewFollowsMessages(prev) || !loaded || loaded->empty())
        return prev;
    const model::Message &last = *loaded->back();
    if (last.text && crypto::E2eeEnvelope::isEncrypted(*last.text))
        return prev;
    const QString s = msgPreview(last);
    // The result is tested as well as the text, because it can come from another field, such as an
    // attachment's title.
    if (s.isEmpty() || crypto::E2eeEnvelope::isEncrypted(s))
        return prev;
    return last.out ? ownPreview(s) : s;
}

} // namespace state
