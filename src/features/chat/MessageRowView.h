#pragma once

#include "features/chat/MessageRules.h"
#include "state/AppState.h"
#include "state/MessageListModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQmlIntegration>

class QQuickItem;

namespace chat {

// What one message row shows, read from its message when the row is made and when the message's live
// signature or the state's message counter changes, and what the row's controls do.
class MessageRowView : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY inputChanged)
    // The list's model; the open chat's history model when it is none or another kind of model.
    Q_PROPERTY(QObject *model READ model WRITE setModel NOTIFY inputChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY inputChanged)
    Q_PROPERTY(QString liveSig READ liveSig WRITE setLiveSig NOTIFY inputChanged)
    Q_PROPERTY(quint64 stateRev READ stateRev WRITE setStateRev NOTIFY inputChanged)
    Q_PROPERTY(bool firstOfGroup READ firstOfGroup WRITE setFirstOfGroup NOTIFY inputChanged)
    Q_PROPERTY(bool lastOfGroup READ lastOfGroup WRITE setLastOfGroup NOTIFY inputChanged)
    Q_PROPERTY(bool continuesGroup READ continuesGroup WRITE setContinuesGroup NOTIFY inputChanged)

    Q_PROPERTY(bool valid MEMBER m_valid NOTIFY changed)
    Q_PROPERTY(bool out MEMBER m_out NOTIFY changed)
    Q_PROPERTY(QString key MEMBER m_key NOTIFY changed)
    Q_PROPERTY(int content MEMBER m_content NOTIFY changed)
    Q_PROPERTY(bool placeholder MEMBER m_placeholder NOTIFY changed)
    Q_PROPERTY(QString placeholderText MEMBER m_placeholderText NOTIFY changed)
    Q_PROPERTY(bool textBody MEMBER m_textBody NOTIFY changed)
    Q_PROPERTY(QString mediaLine MEMBER m_mediaLine NOTIFY changed)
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
    Q_PROPERTY(int readMark MEMBER m_readMark NOTIFY changed)
    Q_PROPERTY(bool metaOwnLine MEMBER m_metaOwnLine NOTIFY changed)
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
    Q_PROPERTY(bool selecting MEMBER m_selecting NOTIFY changed)
    Q_PROPERTY(bool selected MEMBER m_selected NOTIFY changed)
    // The message is being deleted: its bubble plays the removal.
    Q_PROPERTY(bool snapping MEMBER m_snapping NOTIFY changed)
public:
    explicit MessageRowView(QObject *parent = nullptr);

    // The row reads its message once all its inputs are set, not once per input.
    void classBegin() override { m_building = true; }
    void componentComplete() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QObject *model() const { return m_model; }
    void setModel(QObject *model);
    int index() const { return m_index; }
    void setIndex(int index);
    QString liveSig() const { return m_liveSig; }
    void setLiveSig(const QString &sig);
    quint64 stateRev() const { return m_stateRev; }
    void setStateRev(quint64 rev);
    bool firstOfGroup() const { return m_first; }
    void setFirstOfGroup(bool on);
    bool lastOfGroup() const { return m_last; }
    void setLastOfGroup(bool on);
    bool continuesGroup() const { return m_continues; }
    void setContinuesGroup(bool on);

    // The message shown, or none while the row is not bound.
    state::MessagePtr message() const;

    // The entrance plays once per message key for the life of the application, only for the row the list
    // marks and never with reduce motion; the set of seen keys is emptied past 4000.
    Q_INVOKABLE static bool takeEntrance(const QString &key, bool animateIn, bool reduceMotion);
    static void forgetEntrances();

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
    // The message menu at a window point.
    Q_INVOKABLE void openMenu(double x, double y);
    Q_INVOKABLE void toggleSelect();
    Q_INVOKABLE void removeTag(const QString &tag);

signals:
    void inputChanged();
    void changed();

private:
    void refresh();

    bool m_building = false;
    QPointer<state::AppState> m_app;
    QPointer<state::MessageListModel> m_model;
    int m_index = -1;
    QString m_liveSig;
    quint64 m_stateRev = 0;
    bool m_first = true;
    bool m_last = true;
    bool m_continues = false;
    QString m_shown; // what the row showed at its last change

    bool m_valid = false;
    bool m_out = false;
    QString m_key;
    int m_content = 0;
    bool m_placeholder = false;
    QString m_placeholderText;
    bool m_textBody = false;
    QString m_mediaLine;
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
    int m_readMark = 0;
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
};

} // namespace chat
