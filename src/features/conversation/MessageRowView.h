#pragma once

#include "features/conversation/MessageRules.h"
#include "state/AppState.h"
#include "state/stores/MessageRowData.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQmlIntegration>

class QQuickItem;

namespace conversation {

// What one message row shows, read from its row data (the record and what the row shows beside it) when the
// row is made and when the list model announces a change of that row; and what the row's controls do.
class MessageRowView : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    // The row's MessageRowData role.
    Q_PROPERTY(QVariant rowData READ rowData WRITE setRowData NOTIFY rowDataChanged)
    Q_PROPERTY(bool lastOfGroup READ lastOfGroup NOTIFY changed)

    Q_PROPERTY(bool valid MEMBER m_valid NOTIFY changed)
    Q_PROPERTY(bool out MEMBER m_out NOTIFY changed)
    Q_PROPERTY(QString key MEMBER m_key NOTIFY changed)
    Q_PROPERTY(int content MEMBER m_content NOTIFY changed)
    Q_PROPERTY(bool placeholder MEMBER m_placeholder NOTIFY changed)
    Q_PROPERTY(QString placeholderText MEMBER m_placeholderText NOTIFY changed)
    Q_PROPERTY(bool textBody MEMBER m_textBody NOTIFY changed)
    // The text of a captioned album, drawn under its media.
    Q_PROPERTY(bool captionBody MEMBER m_captionBody NOTIFY changed)
    // A shared equaliser setting: its ten gains (empty for other messages) and the band labels under them.
    Q_PROPERTY(QVariantList eqGains MEMBER m_eqGains NOTIFY changed)
    Q_PROPERTY(QStringList eqBands READ eqBands CONSTANT)
    Q_PROPERTY(QString mediaLine MEMBER m_mediaLine NOTIFY changed)
    // A sticker message drawn as its sticker (format and data as the renderer takes them), or empty.
    Q_PROPERTY(QString stickerFormat MEMBER m_stickerFormat NOTIFY changed)
    Q_PROPERTY(QString stickerData MEMBER m_stickerData NOTIFY changed)
    Q_PROPERTY(bool bare MEMBER m_bare NOTIFY changed)
    Q_PROPERTY(bool metaAfter MEMBER m_metaAfter NOTIFY changed)
    Q_PROPERTY(double insetLeft MEMBER m_insetLeft NOTIFY changed)
    Q_PROPERTY(double insetTop MEMBER m_insetTop NOTIFY changed)
    Q_PROPERTY(double insetRight MEMBER m_insetRight NOTIFY changed)
    Q_PROPERTY(double insetBottom MEMBER m_insetBottom NOTIFY changed)
    Q_PROPERTY(bool bubbleFirst MEMBER m_bubbleFirst NOTIFY changed)
    Q_PROPERTY(bool bubbleLast MEMBER m_bubbleLast NOTIFY changed)
    Q_PROPERTY(bool showSender MEMBER m_showSender NOTIFY changed)
    Q_PROPERTY(QString senderName MEMBER m_senderName NOTIFY changed)
    Q_PROPERTY(QColor senderColor MEMBER m_senderColor NOTIFY changed)
    Q_PROPERTY(bool senderTappable MEMBER m_senderTappable NOTIFY changed)
    Q_PROPERTY(bool showForward MEMBER m_showForward NOTIFY changed)
    Q_PROPERTY(QString forwardName MEMBER m_forwardName NOTIFY changed)
    Q_PROPERTY(bool forwardTappable MEMBER m_forwardTappable NOTIFY changed)
    Q_PROPERTY(bool hasReply MEMBER m_hasReply NOTIFY changed)
    Q_PROPERTY(QString replyName MEMBER m_replyName NOTIFY changed)
    Q_PROPERTY(QString replyText MEMBER m_replyText NOTIFY changed)
    Q_PROPERTY(QString text MEMBER m_text NOTIFY changed)
    Q_PROPERTY(bool mentions MEMBER m_mentions NOTIFY changed)
    Q_PROPERTY(QString metaText MEMBER m_metaText NOTIFY changed)
    // The row as a screen reader reads it: sender, text or the kind of media, time.
    // Told on its own, also while the row is made: the row's name is bound before the row's parts read the rest.
    Q_PROPERTY(QString spoken READ spoken NOTIFY spokenChanged)
    Q_PROPERTY(int readMark MEMBER m_readMark NOTIFY changed)
    Q_PROPERTY(bool metaOwnLine MEMBER m_metaOwnLine NOTIFY changed)
    // A text the service refused: its failure line, with the service's reason when it gave one.
    Q_PROPERTY(bool sendFailed MEMBER m_sendFailed NOTIFY changed)
    Q_PROPERTY(QString sendError MEMBER m_sendError NOTIFY changed)
    // 0 none, 1 loading, 2 shown, 3 failed.
    Q_PROPERTY(int translation MEMBER m_translation NOTIFY changed)
    Q_PROPERTY(QString translationText MEMBER m_translationText NOTIFY changed)
    Q_PROPERTY(QString translationNote MEMBER m_translationNote NOTIFY changed)
    Q_PROPERTY(QString previewUrl MEMBER m_previewUrl NOTIFY changed)
    Q_PROPERTY(bool channel MEMBER m_channel NOTIFY changed)
    Q_PROPERTY(double spaceAbove MEMBER m_spaceAbove NOTIFY changed)
    Q_PROPERTY(bool showAvatar MEMBER m_showAvatar NOTIFY changed)
    Q_PROPERTY(QString avatarGradient MEMBER m_avatarGradient NOTIFY changed)
    Q_PROPERTY(QString avatarInitials MEMBER m_avatarInitials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl MEMBER m_avatarUrl NOTIFY changed)
    Q_PROPERTY(QVariantList reactions MEMBER m_reactions NOTIFY changed)
    Q_PROPERTY(bool commentsShown MEMBER m_commentsShown NOTIFY changed)
    Q_PROPERTY(QString commentsLabel MEMBER m_commentsLabel NOTIFY changed)
    Q_PROPERTY(QStringList tags MEMBER m_tags NOTIFY changed)
    // The selection marks have their own signal: a tap in a selection repaints the check, not the row.
    Q_PROPERTY(bool selecting MEMBER m_selecting NOTIFY marksChanged)
    Q_PROPERTY(bool selected MEMBER m_selected NOTIFY marksChanged)
    // The message is being deleted: its bubble plays the removal.
    Q_PROPERTY(bool snapping MEMBER m_snapping NOTIFY marksChanged)
    // Special contents: the group event's pill, the call row, the attachment card, the photo placeholder and the
    // time pill over a media-only tile.
    Q_PROPERTY(QString systemText MEMBER m_systemText NOTIFY changed)
    Q_PROPERTY(QString callTitle MEMBER m_callTitle NOTIFY changed)
    Q_PROPERTY(QString callSubtitle MEMBER m_callSubtitle NOTIFY changed)
    Q_PROPERTY(bool callOutgoing MEMBER m_callOutgoing NOTIFY changed)
    Q_PROPERTY(bool callMissed MEMBER m_callMissed NOTIFY changed)
    Q_PROPERTY(QString attachIcon MEMBER m_attachIcon NOTIFY changed)
    Q_PROPERTY(QString attachTitle MEMBER m_attachTitle NOTIFY changed)
    Q_PROPERTY(QString attachSub MEMBER m_attachSub NOTIFY changed)
    Q_PROPERTY(QString attachTint MEMBER m_attachTint NOTIFY changed)
    Q_PROPERTY(bool photoPlaceholder MEMBER m_photoPlaceholder NOTIFY changed)
    Q_PROPERTY(bool timePill MEMBER m_timePill NOTIFY changed)
    // The message has an album, files, a GIF or a poll: only then does the row make the media block.
    Q_PROPERTY(bool hasMedia MEMBER m_hasMedia NOTIFY changed)
    // Some content besides text (media, caption, call, attachment, sticker, placeholder, equaliser): rows
    // without it make none of those parts.
    Q_PROPERTY(bool special MEMBER m_special NOTIFY changed)
public:
    explicit MessageRowView(QObject *parent = nullptr);

    // The row reads its message once all its inputs are set, not once per input.
    void classBegin() override { m_building = true; }
    void componentComplete() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    int index() const { return m_index; }
    void setIndex(int index);
    QVariant rowData() const { return QVariant::fromValue(m_data); }
    void setRowData(const QVariant &data);
    bool lastOfGroup() const { return m_data.lastOfGroup; }

    // The message shown, or none while the row is not bound.
    state::MessagePtr message() const { return m_data.message; }
    // How many times the row read its message (made, or told of a change).
    int refreshCount() const { return m_refreshes; }

    // The entrance plays once per message key in this window (see EntranceMemory).
    Q_INVOKABLE bool takeEntrance(const QString &key, bool animateIn, bool reduceMotion) const;

    Q_INVOKABLE void openSender();
    Q_INVOKABLE void openForward();
    Q_INVOKABLE void jumpToReply();
    // A tap on a text piece: links through the confirmation, invite links, mentions and hashtags in-app.
    Q_INVOKABLE void activate(QQuickItem *from, int kind, const QString &target);
    Q_INVOKABLE void openLink(QQuickItem *from, const QString &url);
    Q_INVOKABLE void openPreview(QQuickItem *from, const QVariantMap &card);
    Q_INVOKABLE void toggleReaction(const QString &emoji);
    Q_INVOKABLE void showReactors(QQuickItem *from, int reaction);
    Q_INVOKABLE void openComments();
    // The failure line's control: a refused text goes again.
    Q_INVOKABLE void retrySend();
    // A tap on a custom sticker opens the sheet of its pack.
    Q_INVOKABLE void openSticker();
    // The message menu at a window point.
    Q_INVOKABLE void openMenu(double x, double y);
    Q_INVOKABLE void toggleSelect();
    Q_INVOKABLE void removeTag(const QString &tag);
    // A tap on a group event's pill opens its actor's profile.
    Q_INVOKABLE void openSystemActor();
    // The call row's button calls the chat back, with video when the logged call had it.
    Q_INVOKABLE void callBack();
    // Loads the shared equaliser setting into the player.
    Q_INVOKABLE void applyEq();
    static QStringList eqBands();

    QString spoken() const { return m_spoken; }

signals:
    void spokenChanged();
    void appChanged();
    void indexChanged();
    void rowDataChanged();
    void changed();
    void marksChanged();

private:
    void refresh();
    void readSticker(const model::Message &m);
    void readSpecial(const model::Message &m);
    // Reads the sender's photo, and listens for the people the state learns while the sender's card is not in.
    void readAvatarPhoto(bool wanted);
    // The sender's role colour in a guild channel, once the guild's member roles are known.
    void readRoleColor(const QString &guildId);

    bool m_building = false;
    QMetaObject::Connection m_peopleLink;
    QMetaObject::Connection m_rolesLink;
    QMetaObject::Connection m_localeLink;
    bool m_readWhileBuilding = false;
    QPointer<state::AppState> m_app;
    int m_index = -1;
    state::MessageRowData m_data;
    int m_refreshes = 0;
    QString m_shown; // what the row showed at its last change

    bool m_valid = false;
    bool m_out = false;
    QString m_key;
    int m_content = 0;
    bool m_placeholder = false;
    QString m_placeholderText;
    QVariantList m_eqGains;
    bool m_textBody = false;
    bool m_captionBody = false;
    QString m_mediaLine;
    QString m_stickerFormat;
    QString m_stickerData;
    bool m_bare = false;
    bool m_metaAfter = true;
    double m_insetLeft = 0;
    double m_insetTop = 0;
    double m_insetRight = 0;
    double m_insetBottom = 0;
    bool m_bubbleFirst = true;
    bool m_bubbleLast = true;
    bool m_showSender = false;
    QString m_senderName;
    QColor m_senderColor;
    bool m_senderTappable = false;
    QString m_senderId;
    bool m_showForward = false;
    QString m_forwardName;
    bool m_forwardTappable = false;
    QString m_forwardId;
    bool m_hasReply = false;
    QString m_replyName;
    QString m_replyText;
    QString m_replyId;
    QString m_text;
    bool m_mentions = false;
    QString m_metaText;
    QString m_spoken;
    int m_readMark = 0;
    bool m_sendFailed = false;
    QString m_sendError;
    bool m_metaOwnLine = false;
    QString m_previewUrl;
    int m_translation = 0;
    QString m_translationText;
    QString m_translationNote;
    bool m_channel = false;
    double m_spaceAbove = 9;
    bool m_showAvatar = false;
    QString m_avatarGradient;
    QString m_avatarInitials;
    QString m_avatarUrl;
    QVariantList m_reactions;
    bool m_commentsShown = false;
    QString m_commentsLabel;
    QStringList m_tags;
    bool m_selecting = false;
    bool m_selected = false;
    bool m_snapping = false;
    QString m_systemText;
    QString m_callTitle;
    QString m_callSubtitle;
    bool m_callOutgoing = false;
    bool m_callMissed = false;
    bool m_callVideo = false;
    QString m_attachIcon;
    QString m_attachTitle;
    QString m_attachSub;
    QString m_attachTint;
    bool m_photoPlaceholder = false;
    bool m_timePill = false;
    bool m_hasMedia = false;
    bool m_special = false;
};

} // namespace conversation
