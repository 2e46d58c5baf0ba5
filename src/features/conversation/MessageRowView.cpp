#include "features/conversation/MessageRowView.h"

#include "data/DefaultStickers.h"
#include "features/conversation/EntranceMemory.h"
#include "features/conversation/LinkConfirm.h"
#include "features/conversation/MediaTileRules.h"
#include "features/conversation/MessageText.h"
#include "l10n/L10n.h"
#include "services/playback/PlaybackService.h"
#include "state/Detach.h"
#include "state/calls/CallSignals.h"
#include "state/composer/ComposerState.h"
#include "state/guilds/GuildState.h"
#include "state/media/PlaybackState.h"
#include "state/messages/ReplyActions.h"
#include "state/stickers/StickerState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessagePreview.h"
#include "util/Css.h"
#include "util/EqShare.h"
#include "util/Identity.h"
#include "util/Markdown.h"
#include "widgets/RootLayer.h"

#include <QDebug>
#include <QQmlEngine>
#include <QQuickItem>

#include <utility>

namespace conversation {

MessageRowView::MessageRowView(QObject *parent)
    : QObject(parent)
{ }

void MessageRowView::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    disconnect(std::exchange(m_peopleLink, {}));
    disconnect(std::exchange(m_rolesLink, {}));
    disconnect(std::exchange(m_localeLink, {}));
    m_app = app;
    // A row already shown reads its looked-up words again after a language switch ("Вы" over a quote).
    if (m_app)
        m_localeLink = connect(m_app, &state::AppState::localeRevChanged, this, [this] { refresh(); });
    emit appChanged();
    refresh();
}

void MessageRowView::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
    // The row's key names its index only while the message has no id.
    if (m_data.message && (!m_data.message->id || m_data.message->id->isEmpty()))
        refresh();
}

void MessageRowView::setRowData(const QVariant &data)
{
    // Set when the row is made or reused and whenever the model announces a change of this row.
    m_data = data.value<state::MessageRowData>();
    emit rowDataChanged();
    refresh();
}

bool MessageRowView::takeEntrance(const QString &key, bool animateIn, bool reduceMotion) const
{
    QQmlEngine *engine = qmlEngine(this);
    return engine && EntranceMemory::of(engine)->take(key, animateIn, reduceMotion);
}

void MessageRowView::componentComplete()
{
    m_building = false;
    // Read already once its inputs were all in: reading again would find the same.
    if (!std::exchange(m_readWhileBuilding, false))
        refresh();
}

void MessageRowView::refresh()
{
    // While the row is made its inputs arrive one by one, the state last: reading the message before that
    // would be thrown away.
    if (m_building && !m_app)
        return;
    const state::MessagePtr ptr = m_data.message;
    const bool wasValid = std::exchange(m_valid, bool(ptr));
    if (!ptr) {
        if (!wasValid && m_shown.isEmpty())
            return;
        m_shown.clear();
        if (!m_building)
            emit changed();
        return;
    }
    ++m_refreshes;
    m_readWhileBuilding = m_building;
    const model::Message &m = *ptr;
    model::Chat chat;
    bool saved = false;
    if (m_app) {
        chat = m_app->nav()->activeChat();
        saved = m_app->tags()->isSavedActive();
    }
    // A guild's channel has many writers as a group has, without the group flag.
    const bool isGroup = chat.group || !chat.guildId.isEmpty();
    m_channel = chat.kind == QLatin1String("channel");
    m_out = m.out;
    m_key = messageKey(m, m_index);
    const ContentRule rule = contentRule(m);
    m_content = int(rule.content);
    m_placeholder = placeholderContent(rule.content);
    m_placeholderText = m_placeholder ? state::msgPreview(m) : QString();
    m_textBody = rule.content == BubbleContent::Text;
    m_captionBody = rule.content == BubbleContent::CaptionedAlbum;
    readSticker(m);
    readSpecial(m);
    m_mediaLine.clear();
    if (!m_placeholder && !m_photoPlaceholder && (m.photo || m.hasMedia())) {
        // The attachments view comes later; until then the general body names its files in one line.
        model::Message files = m;
        files.text.reset();
        m_mediaLine = state::msgPreview(files);
    }
    m_bare = rule.bare;
    m_metaAfter = rule.metaAfter || m_placeholder;
    Insets in = bubbleInsets(m, rule);
    // Content drawn by a later view shows a text line: inside a painted bubble it gets the text's inner space,
    // unless the bubble has the album's narrow margin.
    if (m_placeholder && !m_bare && !albumMargin(m, rule))
        in = {12, 8, 12, 6};
    m_insetLeft = in.left;
    m_insetTop = in.top;
    m_insetRight = in.right;
    m_insetBottom = in.bottom;
    m_bubbleFirst = m_channel || m_data.firstOfGroup;
    m_bubbleLast = m_channel || m_data.lastOfGroup;

    const QString sender = m.sender.value_or(QString());
    m_senderId = m.senderId.value_or(QString());
    m_showSender = showSenderName(m, isGroup, m_bubbleFirst);
    m_senderName = sender;
    const util::Identity look = util::displayFor(sender);
    m_senderColor = util::Css::color(look.light);
    readRoleColor(chat.guildId);
    m_senderTappable = !m_senderId.isEmpty();

    m_showForward = showForwardHeader(m);
    m_forwardName = m.forwarded ? m.forwarded->fromName : QString();
    m_forwardId = m.forwarded ? m.forwarded->fromId.value_or(QString()) : QString();
    m_forwardTappable = !m_forwardId.isEmpty();

    // The quote shown: the message's own, or in a comment thread the thread's post; named as the chat sees
    // its author ("Вы" for one's own).
    std::optional<model::ReplyQuote> quote;
    if (m_app)
        quote = m_app->replies()->displayReply(m);
    else if (m.reply)
        quote = *m.reply;
    m_hasReply = quote.has_value();
    m_replyName = !quote ? QString() : m_app ? m_app->replies()->replyQuoteNameFor(*quote, m) : quote->name;
    m_replyText = quote ? util::plainPreview(quote->text) : QString();
    m_replyId = quote ? quote->msgId : QString();

    m_text = m.text.value_or(QString());
    m_mentions = mentionsOn(isGroup, !chat.guildId.isEmpty(), chat.kind);
    m_metaText = metaText(m);
    if (QString spoken = m_systemText.isEmpty() ? spokenMessage(m, state::msgPreview(m)) : m_systemText;
        spoken != m_spoken) {
        m_spoken = std::move(spoken);
        emit spokenChanged();
    }
    m_readMark = int(readMark(m, saved, m_data.peerRead ? m.seq : 0));
    m_sendFailed = m.out && m_readMark == int(ReadMark::Failed) && rule.content == BubbleContent::Text;
    m_sendError = m_sendFailed ? m.uploadError() : QString();
    m_previewUrl = rule.content == BubbleContent::Text ? firstPreviewUrl(m_text) : QString();
    m_metaOwnLine = metaOnOwnLine(m, !m_previewUrl.isEmpty());
    const TranslationLine tl = translationLine(m);
    m_translation = int(tl.state);
    m_translationText = tl.text;
    m_translationNote = tl.note;

    m_spaceAbove = spaceAbove(m_channel, m_data.continuesGroup);
    m_showAvatar = showAvatarColumn(m, isGroup);
    m_avatarGradient = look.gradient;
    m_avatarInitials = look.initials;
    readAvatarPhoto(m_showAvatar && m_data.lastOfGroup && m_app && !m_senderId.isEmpty());

    m_reactions.clear();
    for (const model::Reaction &r : m.reacts)
        m_reactions.append(
            QVariantMap{{QStringLiteral("e"), r.e}, {QStringLiteral("n"), r.n}, {QStringLiteral("me"), r.me}});
    m_commentsShown = m_channel && !chat.linkedChatId.isEmpty() && m.id && !m.id->isEmpty() && !m.system;
    m_commentsLabel = m_commentsShown ? commentsLabel(m.commentCount()) : QString();
    m_tags = m_data.tags;
    const bool marks
        = m_selecting != m_data.selecting || m_selected != m_data.selected || m_snapping != m_data.snapping;
    m_selecting = m_data.selecting;
    m_selected = m_data.selected;
    m_snapping = m_data.snapping;
    if (marks && !m_building)
        emit marksChanged();

    m_hasMedia = hasMediaBlock(m);
    m_special = m_hasMedia || m_captionBody || !m_callTitle.isEmpty() || !m_attachTitle.isEmpty()
        || !m_attachIcon.isEmpty() || m_photoPlaceholder || !m_mediaLine.isEmpty() || !m_stickerData.isEmpty()
        || m_placeholder || !m_eqGains.isEmpty();

    // A change of the record the row does not show (its delivery answer, say) leaves the row's parts alone,
    // so its chips and loaders are not made again under the pointer.
    const QChar sep = u'\x1f';
    QString shown = m_data.liveSig + sep + m_key + sep + QString::number(m_index) + sep
        + QString::number(m_data.firstOfGroup) + QString::number(m_data.lastOfGroup)
        + QString::number(m_data.continuesGroup) + QString::number(m_channel) + QString::number(m_mentions)
        + QString::number(m_showSender) + QString::number(m_showAvatar) + QString::number(m_readMark) + m_sendError
        + QString::number(m_commentsShown) + QString::number(m_out) + QString::number(m_content)
        + QString::number(m_bare) + QString::number(m_insetLeft) + sep + m_avatarUrl + sep + m_commentsLabel + sep
        + m_replyName + sep + m_replyText + sep + m_metaText + sep + m_tags.join(sep) + sep + m_senderName + sep
        + m_senderColor.name() + sep + m_forwardName + sep + m_placeholderText + sep + m_stickerData + sep + m_mediaLine
        + sep + m_translationNote + sep + m_systemText + sep + m_callTitle + sep + m_callSubtitle + sep + m_attachTitle
        + sep + m_attachSub + sep + QString::number(m_photoPlaceholder) + QString::number(m_timePill)
        + QString::number(m_special) + QString::number(m_hasMedia) + sep + state::reactionSig(m.reacts);
    if (shown == m_shown)
        return;
    m_shown = std::move(shown);
    // While the row is being made its parts have not read anything yet.
    if (!m_building)
        emit changed();
}

void MessageRowView::readAvatarPhoto(bool wanted)
{
    m_avatarUrl = wanted ? m_app->lookup()->avatarUrlFor(m_senderId) : QString();
    // The first read asks for the sender's card, which may even come in during the read (from a cache).
    const bool cardIn = wanted && m_app->nav()->userCache().contains(m_senderId);
    if (cardIn && m_avatarUrl.isEmpty())
        m_avatarUrl = m_app->lookup()->avatarUrlFor(m_senderId);
    // Until the card is in, the row reads again once the state has learnt of more people, or it would keep the
    // initials until it is made anew.
    if (wanted && !cardIn) {
        if (!m_peopleLink)
            m_peopleLink = connect(
                m_app->nav(), &state::NavigationState::peopleChanged, this, [this] { refresh(); },
                Qt::QueuedConnection);
    } else {
        disconnect(std::exchange(m_peopleLink, {}));
    }
}

void MessageRowView::readRoleColor(const QString &guildId)
{
    const bool wanted = m_showSender && m_app && !guildId.isEmpty() && !m_senderId.isEmpty();
    if (!wanted) {
        disconnect(std::exchange(m_rolesLink, {}));
        return;
    }
    if (const auto role = m_app->guilds()->memberColorCached(guildId, m_senderId))
        m_senderColor = *role;
    // The roles come with the guild's member list, which may arrive after the row is made.
    if (!m_rolesLink)
        m_rolesLink = connect(
            m_app->guilds(), &state::GuildState::memberRolesChanged, this,
            [this, guildId](const QString &changed) {
                if (changed == guildId)
                    refresh();
            },
            Qt::QueuedConnection);
}

void MessageRowView::openSender()
{
    if (m_app && !m_senderId.isEmpty())
        m_app->nav()->openProfile(m_senderName, m_senderId);
}

void MessageRowView::readSticker(const model::Message &m)
{
    m_stickerFormat.clear();
    m_stickerData.clear();
    if (m.customSticker) {
        m_stickerFormat = m.customSticker->format;
        m_stickerData = m.customSticker->data;
    } else if (m.sticker && m.sticker->startsWith(QLatin1String("tlk:"))) {
        // A built-in sticker travels as its reference; every client has its animation.
        const auto builtIn = m_app ? m_app->stickers()->stickerById(m.sticker->mid(4)) : std::nullopt;
        if (builtIn) {
            m_stickerFormat = builtIn->format;
            m_stickerData = builtIn->data;
        } else {
            // Not loaded (yet), or not built in here: its emoji stands in.
            const QString emoji = data::DefaultStickers::emojiFor(m.sticker->mid(4));
            m_stickerFormat = QStringLiteral("emoji");
            m_stickerData = emoji.isEmpty() ? QStringLiteral("💜") : emoji;
        }
    } else if (m.sticker) {
        m_stickerFormat = QStringLiteral("emoji");
        m_stickerData = *m.sticker;
    }
    if (!m_stickerData.isEmpty()) {
        m_placeholder = false;
        m_placeholderText.clear();
    }
}

void MessageRowView::readSpecial(const model::Message &m)
{
    const auto content = BubbleContent(m_content);
    m_systemText = m.system ? systemLabel(*m.system) : QString();
    m_callTitle.clear();
    m_callSubtitle.clear();
    m_callOutgoing = m_callMissed = m_callVideo = false;
    if (m.call && content == BubbleContent::Call) {
        m_callOutgoing = callIsOutgoing(*m.call, m.out, m_app ? m_app->myUserId() : QString());
        m_callMissed = callMissedLike(m.call->result) && !m_callOutgoing;
        m_callVideo = m.call->mode == QLatin1String("video");
        m_callTitle = callTitle(m.call->result, m_callOutgoing);
        m_callSubtitle = callSubtitle(*m.call, m.timeLabel());
    }
    const bool card = m.attach && content == BubbleContent::Attach;
    m_attachIcon = card ? m.attach->icon : QString();
    m_attachTitle = card ? m.attach->title : QString();
    m_attachSub = card ? m.attach->sub : QString();
    m_attachTint = card ? m.attach->tint : QString();
    // The photo flag of a message whose files are not there (yet) stands as a grey box.
    m_photoPlaceholder
        = m.photo && !m.hasMedia() && (content == BubbleContent::MediaOnly || content == BubbleContent::CaptionedAlbum);
    m_timePill = content == BubbleContent::MediaOnly;
    m_eqGains.clear();
    if (const auto gains = content == BubbleContent::EqShare && m.text ? util::parseEqShare(*m.text) : std::nullopt) {
        for (double gain : *gains)
            m_eqGains << gain;
    }
    // Contents with a view of their own show it instead of the one-line preview.
    if (!m_systemText.isEmpty() || !m_callTitle.isEmpty() || card || content == BubbleContent::MediaOnly
        || content == BubbleContent::CaptionedAlbum || content == BubbleContent::Poll || content == BubbleContent::Gif
        || content == BubbleContent::Voice || content == BubbleContent::Circle || content == BubbleContent::EqShare) {
        m_placeholder = false;
        m_placeholderText.clear();
    }
}

void MessageRowView::openSystemActor()
{
    const state::MessagePtr m = m_data.message;
    if (m_app && m && m->system && !m_senderId.isEmpty())
        m_app->nav()->openProfile(m->system->actor, m_senderId);
}

void MessageRowView::callBack()
{
    const state::MessagePtr m = m_data.message;
    if (!m_app || !m || !m->call)
        return;
    m_app->calls()->startCall(m_app->nav()->active(), m->call->mode == QLatin1String("video"));
}

void MessageRowView::applyEq()
{
    if (!m_app || m_eqGains.isEmpty())
        return;
    QList<double> gains;
    for (const QVariant &gain : std::as_const(m_eqGains))
        gains << gain.toDouble();
    m_app->playback()->applyEqShare(gains);
}

QStringList MessageRowView::eqBands()
{
    QStringList out;
    for (int hz : services::PlaybackService::kEqBands)
        out << util::eqBandLabel(hz);
    return out;
}

void MessageRowView::openSticker()
{
    const state::MessagePtr m = m_data.message;
    if (m_app && m && m->customSticker)
        m_app->stickers()->showStickerPackSheet(*m->customSticker);
}

void MessageRowView::openForward()
{
    if (m_app && !m_forwardId.isEmpty())
        m_app->lookup()->openForwardedOrigin(m_forwardId, m_forwardName);
}

void MessageRowView::jumpToReply()
{
    if (m_app && !m_replyId.isEmpty())
        m_app->jumps()->jumpToReplyTarget(m_replyId);
}

void MessageRowView::activate(QQuickItem *from, int kind, const QString &target)
{
    switch (TextRun::Kind(kind)) {
    case TextRun::Link:
        openLink(from, target);
        break;
    case TextRun::Invite:
        if (m_app)
            state::detach(m_app->lookup()->openJoinPreview(target));
        break;
    case TextRun::Mention:
        if (m_app && !broadcastMention(target))
            state::detach(m_app->lookup()->openProfileByHandle(target));
        break;
    case TextRun::Hashtag:
        if (m_app)
            m_app->jumps()->openChatSearchWith(target);
        break;
    default:
        break;
    }
}

void MessageRowView::openLink(QQuickItem *from, const QString &url)
{
    if (QQmlEngine *engine = from ? qmlEngine(from) : nullptr)
        LinkConfirm::of(engine)->open(from, url);
}

void MessageRowView::openPreview(QQuickItem *from, const QVariantMap &card)
{
    const QString slug = card.value(QStringLiteral("slug")).toString();
    if (card.value(QStringLiteral("talvik")).toBool() && !slug.isEmpty()) {
        if (m_app)
            state::detach(m_app->lookup()->openJoinPreview(slug));
        return;
    }
    openLink(from, card.value(QStringLiteral("url")).toString());
}

void MessageRowView::toggleReaction(const QString &emoji)
{
    // The very message shown, looked up by identity: a row about to be rebound to another message must
    // not react on that one.
    const state::MessagePtr m = message();
    if (!m_app || !m)
        return;
    const QString chatId = m_app->nav()->active();
    const state::MessageList *list = m_app->history()->list(chatId);
    if (!list)
        return;
    const auto at = std::find(list->begin(), list->end(), m);
    if (at != list->end())
        m_app->actions()->addReaction(chatId, int(at - list->begin()), emoji);
}

void MessageRowView::showReactors(QQuickItem *from, int reaction)
{
    const state::MessagePtr m = message();
    if (!m || reaction < 0 || reaction >= m->reacts.size())
        return;
    const model::Reaction &r = m->reacts[reaction];
    widgets::RootLayer::show(from, QUrl(QStringLiteral("qrc:/Zelmor/Features/Conversation/qml/ReactorsCard.qml")),
        {{QStringLiteral("title"), r.e + QStringLiteral("  ") + QString::number(r.n)},
            {QStringLiteral("names"), reactorNames(r)}});
}

void MessageRowView::openComments()
{
    const state::MessagePtr m = message();
    if (m_app && m && m->id)
        m_app->discussion()->openFor(m_app->nav()->active(), *m->id);
}

void MessageRowView::openMenu(double x, double y)
{
    if (m_app && m_valid)
        m_app->overlays()->openMessageCtx(m_index, x, y, m_out);
}

void MessageRowView::retrySend()
{
    if (const state::MessagePtr m = message(); m && m_app)
        m_app->composer()->retryText(m);
}

void MessageRowView::toggleSelect()
{
    if (m_app)
        m_app->actions()->toggleSelect(m_index);
}

void MessageRowView::removeTag(const QString &tag)
{
    const state::MessagePtr m = message();
    if (m_app && m && m->id)
        m_app->tags()->removeSavedTag(*m->id, tag);
}

} // namespace conversation
