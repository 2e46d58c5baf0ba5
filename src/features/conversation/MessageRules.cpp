/*
 * Decides how a message is presented, from its record and a few flags about the chat: content
 * kind, corners, spacing, marks, labels and spoken text. The functions keep no state between
 * calls, so a row can ask again after any change. contentRule() comes first for the frame, since
 * albumMargin() and bubbleInsets() take its result and rely on its bare flag. In most of the
 * functions the order of the checks is itself the rule, because the first match returns.
 */
#include "features/conversation/MessageRules.h"

#include "l10n/L10n.h"
#include "util/EqShare.h"

#include <QRegularExpression>
#include <QSet>

namespace conversation {

bool pureMedia(const model::Message &m)
{
    bool anyTile = false;
    // Stays true for an empty media list, so the photo flag alone is enough. A single file that is
    // not a tile among several photos makes it false.
    bool allTiles = true;
    for (const auto &f : m.media) {
        const bool tile = model::mosaicTile(f);
        anyTile = anyTile || tile;
        allTiles = allTiles && tile;
    }
    return (m.photo || anyTile) && allTiles && !m.forwarded && !m.reply && !m.sticker && !m.gif && !m.customSticker
        && !m.circle && !m.voice && !m.attach;
}

ContentRule contentRule(const model::Message &m)
{
    using C = BubbleContent;
    // Worked out ahead for calls and polls, which can carry media as well: a call with only photos
    // is bare without text and keeps its bubble with text. The kinds below set their own flag.
    const bool bare = m.sticker || m.gif || m.customSticker || m.circle || (pureMedia(m) && !m.hasText());
    if (m.system)
        return {C::System, false, true};
    if (m.call)
        return {C::Call, false, bare};
    if (m.poll)
        return {C::Poll, true, bare};
    if (m.circle)
        return {C::Circle, false, true};
    if (m.customSticker)
        return {C::CustomSticker, true, true};
    if (m.sticker)
        return {C::Sticker, true, true};
    if (m.gif)
        return {C::Gif, true, true};
    // pureMedia() rejects voice notes and attachment cards, so a photo that comes with a voice
    // note passes on to the voice case.
    if (pureMedia(m))
        return m.hasText() ? ContentRule{C::CaptionedAlbum, false, false} : ContentRule{C::MediaOnly, false, true};
    if (m.voice)
        return {C::Voice, false, false};
    if (m.attach)
        return {C::Attach, false, false};
    // Has to stay ahead of the equaliser check, which dereferences the text.
    if (!m.hasText())
        return {C::MetaOnly, true, false};
    if (util::parseEqShare(*m.text))
        return {C::EqShare, true, false};
    return {C::Text, true, false};
}

bool placeholderContent(BubbleContent content)
{
    switch (content) {
    case BubbleContent::Text:
    case BubbleContent::MetaOnly:
        return false;
    // A kind added to the enum later counts as a placeholder until it is listed above.
    default:
        return true;
    }
}

// The values run clockwise from the top left. A first outgoing bubble gets {20, 20, 7, 20} and a
// following one {20, 8, 7, 20}; a following incoming bubble mirrors that as {8, 20, 20, 7}.
Radii bubbleRadii(bool outgoing, bool firstOfGroup)
{
    const double top = firstOfGroup ? 20 : 8;
    if (outgoing)
        return {20, top, 7, 20};
    return {top, 20, 20, 7};
}

bool albumMargin(const model::Message &m, const ContentRule &rule)
{
    if (rule.bare)
        return false;
    // A call or poll with photos and text is a captioned album as well, whatever content it shows.
    return rule.content == BubbleContent::CaptionedAlbum || m.photo || (pureMedia(m) && m.hasText());
}

Insets bubbleInsets(const model::Message &m, const ContentRule &rule)
{
    if (rule.bare)
        return {};
    // Asked before the content kind, so a poll with the photo flag and a text gets the even 5 and
    // not the poll's own insets.
    if (albumMargin(m, rule))
        return {5, 5, 5, 5};
    if (rule.content == BubbleContent::Poll)
        return {12, 10, 12, 8};
    if (rule.content == BubbleContent::Voice || rule.content == BubbleContent::Attach)
        return {12, 8, 12, 8};
    return {12, 8, 12, 6};
}

double bubbleMaxWidth(double windowWidth)
{
    // The share of the window applies up to about 552 wide: a window of 500 gives 380, while 600
    // would give 456 and is held at 420.
    return std::min(0.76 * windowWidth, 420.0);
}

ReadMark readMark(const model::Message &m, bool savedChat, qint64 peerReadSeq)
{
    if (!m.out)
        return ReadMark::None;
    // Failure is checked before the missing id, so a refused message without an id shows as failed
    // and not as pending.
    if (m.uploadStatus() == QLatin1String("failed"))
        return ReadMark::Failed;
    if (!m.id || m.id->isEmpty())
        return ReadMark::Pending;
    // A message without a positive seq cannot count as read by comparison; otherwise a seq of 0
    // would match a peerReadSeq of 0. With seq 7, a peerReadSeq of 9 gives Read and 6 gives Sent.
    if (savedChat || (m.seq >= 1 && peerReadSeq >= m.seq))
        return ReadMark::Read;
    return ReadMark::Sent;
}

bool metaOnOwnLine(const model::Message &m, bool hasPreviewUrl)
{
    // Apart from the preview, these are the conditions under which translationLine() returns a
    // line. Keep the two in step, or the meta row will not make way for a line shown under the
    // text.
    return hasPreviewUrl || m.translating || (m.translationShown && m.translation && !m.translation->isEmpty())
        || m.translationFailed;
}

TranslationLine translationLine(const model::Message &m)
{
    // Loading wins over a translation or failure still held in the record, so a repeated request
    // shows as loading again.
    if (m.translating)
        return {TranslationLine::Loading, {}, {}};
    if (m.translationShown && m.translation && !m.translation->isEmpty()) {
        QString note = l10n::tr(QStringLiteral("переведено"));
        // The language is optional: "en" gives "переведено · EN", and without one the note is the
        // word alone.
        if (m.translationLang && !m.translationLang->isEmpty())
            note += QStringLiteral(" · ") + m.translationLang->toUpper();
        return {TranslationLine::Shown, *m.translation, note};
    }
    if (m.translationFailed)
        return {TranslationLine::Failed, l10n::tr(QStringLiteral("не удалось перевести")), {}};
    return {};
}

QString metaText(const model::Message &m)
{
    QString out;
    if (!m.authorSignature().isEmpty())
        out = m.authorSignature() + QStringLiteral(", ");
    out += m.timeLabel();
    if (m.edited)
        out += QStringLiteral(" · ") + l10n::tr(QStringLiteral("изм."));
    return out;
}

QString spokenMessage(const model::Message &m, const QString &preview)
{
    QStringList parts;
    const QString sender = m.out ? l10n::tr(QStringLiteral("Вы")) : m.sender.value_or(QString()).trimmed();
    if (!sender.isEmpty())
        parts << sender;
    // simplified() folds line breaks and runs of spaces into single spaces. Empty parts are left
    // out, so the joined text has no stray commas.
    if (!preview.trimmed().isEmpty())
        parts << preview.simplified();
    const QString meta = metaText(m);
    if (!meta.isEmpty())
        parts << meta;
    return parts.join(QStringLiteral(", "));
}

bool showSenderName(const model::Message &m, bool isGroup, bool firstOfGroup)
{
    return !m.out && isGroup && firstOfGroup && m.sender && !m.sender->isEmpty();
}

bool showForwardHeader(const model::Message &m)
{
    return m.forwarded && m.postChatId().isEmpty();
}

bool showAvatarColumn(const model::Message &m, bool isGroup)
{
    // A group event's pill stands alone in the middle of the row.
    return !m.out && isGroup && m.sender && !m.sender->isEmpty() && !m.system;
}

double spaceAbove(bool channel, bool continuesGroup)
{
    // A channel post gets the wide gap even when it continues a group.
    if (channel)
        return 16;
    return continuesGroup ? 3 : 9;
}

bool mentionsOn(bool isGroup, bool hasGuild, const QString &chatKind)
{
    return hasGuild || isGroup || chatKind == QLatin1String("channel");
}

QString commentsLabel(qint64 n)
{
    if (n <= 0)
        return l10n::tr(QStringLiteral("Оставить комментарий"));
    return QString::number(n) + u' '
        + l10n::plural(n, QStringLiteral("комментарий"), QStringLiteral("комментария"), QStringLiteral("комментариев"));
}

QStringList reactorNames(const model::Reaction &reaction)
{
    const QString you = l10n::tr(QStringLiteral("Вы"));
    QStringList names;
    QSet<QString> seen;
    if (reaction.me) {
        names << you;
        seen.insert(you);
    }
    for (const QString &name : reaction.who) {
        // The own name is skipped here because it is added above from the reaction's flag. With
        // the flag set, a list of "Вы", "Анна", "Анна" gives "Вы", "Анна".
        if (name.isEmpty() || name == you || seen.contains(name))
            continue;
        seen.insert(name);
        names << name;
    }
    return names;
}

QString messageKey(const model::Message &m, int index)
{
    if (m.id && !m.id->isEmpty())
        return *m.id;
    // Without an id the position stands in, as "idx:12" for index 12. Such a key holds only while
    // the message keeps its place and has no id.
    return QStringLiteral("idx:") + QString::number(index);
}

QString firstPreviewUrl(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("(?i)\\bhttps?://[^\\s<>\"]+"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    QString url = m.captured(0);
    // The pattern runs up to white space, an angle bracket or a double quote, so it takes in the
    // sentence's punctuation. One character goes per turn: an ending "page)." loses the dot, then
    // the bracket. The emptiness check guards back(), which needs at least one character.
    while (!url.isEmpty() && QStringLiteral(".,;:!?)]}'»").contains(url.back()))
        url.chop(1);
    return url;
}

QString previewImagePath(const QString &imageUrl)
{
    // "//host" has to be excluded separately because it also begins with a slash. An address with
    // a scheme already fails the first test.
    if (imageUrl.startsWith(u'/') && !imageUrl.startsWith(QStringLiteral("//")))
        return imageUrl;
    return {};
}

} // namespace conversation
