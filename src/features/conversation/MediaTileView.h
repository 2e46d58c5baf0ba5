#pragma once

#include "state/stores/MessageRowData.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}

namespace conversation {

// What the media block of one bubble shows: the album mosaic, the file and audio rows with their upload
// counters, the GIF tile with its favourite star, or the poll; and what a tap on them does. Read from the row
// data when it is set and when the media state announces a change.
class MediaTileView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *app READ appObject WRITE setAppObject NOTIFY appChanged)
    Q_PROPERTY(QVariant rowData READ rowData WRITE setRowData NOTIFY rowDataChanged)
    Q_PROPERTY(int index MEMBER m_index NOTIFY indexChanged)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)

    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(double blockWidth READ blockWidth NOTIFY changed)
    Q_PROPERTY(double blockHeight READ blockHeight NOTIFY changed)
    // Album: {x, y, width, height, url, video, dur}; files: {name, badge, size, audio, dur, playing}, where an
    // audio row is a music file that plays in the player and `playing` says the player plays it now.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList files READ files NOTIFY changed)
    // While one of its music files plays: "position / length" of the player.
    Q_PROPERTY(QString clipLine READ clipLine NOTIFY clipLineChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString uploadLabel READ uploadLabel NOTIFY changed)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
    // GIF: its address, id and favourite flag.
    Q_PROPERTY(QString gifUrl READ gifUrl NOTIFY changed)
    // A GIF without an address: its emoji on its gradient.
    Q_PROPERTY(QString gifEmoji MEMBER m_gifEmoji NOTIFY changed)
    Q_PROPERTY(QString gifBackground MEMBER m_gifBackground NOTIFY changed)
    Q_PROPERTY(bool gifFavorite READ gifFavorite NOTIFY changed)
    Q_PROPERTY(bool gifStarred READ gifStarred NOTIFY changed)
    // Poll: {id, text, percent, me, correct, votes, selected, mark (MediaTileView::PollMark), voters}.
    Q_PROPERTY(QString pollQuestion READ pollQuestion NOTIFY changed)
    Q_PROPERTY(QString pollType READ pollType NOTIFY changed)
    Q_PROPERTY(QString pollVotes READ pollVotes NOTIFY changed)
    Q_PROPERTY(bool pollResults READ pollResults NOTIFY changed)
    Q_PROPERTY(bool pollClosed READ pollClosed NOTIFY changed)
    Q_PROPERTY(QVariantList pollOptions READ pollOptions NOTIFY changed)
    Q_PROPERTY(bool pollMultiple MEMBER m_pollMultiple NOTIFY changed)
    // "Голосовать" of a multiple-choice poll not voted in yet, and whether options are chosen for it.
    Q_PROPERTY(bool pollVoteButton MEMBER m_pollVoteButton NOTIFY changed)
    Q_PROPERTY(bool pollHasSelection READ pollHasSelection NOTIFY changed)
    Q_PROPERTY(bool pollCanAdd MEMBER m_pollCanAdd NOTIFY changed)
    Q_PROPERTY(bool pollCanRetract MEMBER m_pollCanRetract NOTIFY changed)
    Q_PROPERTY(bool pollCanClose MEMBER m_pollCanClose NOTIFY changed)
public:
    enum Kind {
        None = 0,
        Album = 1,
        Files = 2,
        Gif = 3,
        Poll = 4,
    };
    Q_ENUM(Kind)
    enum PollMark {
        NoMark = 0,
        MineMark = 1,
        CorrectMark = 2,
        WrongMark = 3,
    };
    Q_ENUM(PollMark)

    explicit MediaTileView(QObject *parent = nullptr);

    QObject *appObject() const;
    void setAppObject(QObject *app);
    QVariant rowData() const { return QVariant::fromValue(m_data); }
    void setRowData(const QVariant &data);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);

    int kind() const { return m_kind; }
    double blockWidth() const { return m_blockWidth; }
    double blockHeight() const { return m_blockHeight; }
    const QVariantList &tiles() const { return m_tiles; }
    const QVariantList &files() const { return m_files; }
    const QString &clipLine() const { return m_clipLine; }
    bool uploading() const { return m_uploading; }
    bool failed() const { return m_failed; }
    const QString &uploadLabel() const { return m_uploadLabel; }
    double uploadProgress() const { return m_uploadProgress; }
    const QString &gifUrl() const { return m_gifUrl; }
    bool gifFavorite() const { return m_gifFavorite; }
    bool gifStarred() const { return m_gifStarred; }
    const QString &pollQuestion() const { return m_pollQuestion; }
    const QString &pollType() const { return m_pollType; }
    const QString &pollVotes() const { return m_pollVotes; }
    bool pollResults() const { return m_pollResults; }
    bool pollClosed() const { return m_pollClosed; }
    const QVariantList &pollOptions() const { return m_pollOptions; }
    bool pollHasSelection() const { return !m_pollSelection.isEmpty(); }

    // A tap on an option: the vote of a single-answer poll, or a choice of a multiple one, sent by voteChosen.
    Q_INVOKABLE void tapOption(const QString &optionId);
    Q_INVOKABLE void voteChosen();
    Q_INVOKABLE void retractVote();
    Q_INVOKABLE void closePoll();
    // The new option's text without its outer spaces; false for a blank one, which is not sent.
    Q_INVOKABLE bool addOption(const QString &text);
    Q_INVOKABLE void toggleGifFavorite();
    Q_INVOKABLE void cancelUpload();
    Q_INVOKABLE void retryUpload();
    // A tap on the album's tile of that file: the viewer opens on it among the chat's photos and videos, flying
    // from the tile's place in the window (a box without a size flies from nowhere).
    Q_INVOKABLE void openTile(int fileIndex, double x, double y, double width, double height);
    // A tap on a file row: a photo or video opens the viewer, a music file of a sent message plays (or pauses
    // when it is the one playing), any other file opens with the system's handler.
    Q_INVOKABLE void openFile(int fileIndex);
    // A long press on a music row with a cover: the cover full-window.
    Q_INVOKABLE void openCover(int fileIndex);

    // The message shown and the window's state, for the parts of the block that act on them.
    const state::MessagePtr &message() const { return m_data.message; }
    state::AppState *appState() const;

signals:
    void appChanged();
    void rowDataChanged();
    void indexChanged();
    void maxWidthChanged();
    void changed();
    void clipLineChanged();

private:
    void refresh();
    void refreshClipLine();

    QPointer<QObject> m_app;
    state::MessageRowData m_data;
    int m_index = -1;
    double m_maxWidth = 260;

    int m_kind = None;
    double m_blockWidth = 0;
    double m_blockHeight = 0;
    QVariantList m_tiles;
    QVariantList m_files;
    bool m_musicCurrent = false;
    QString m_clipLine;
    bool m_uploading = false;
    bool m_failed = false;
    QString m_uploadLabel;
    double m_uploadProgress = 0;
    QString m_gifUrl;
    QString m_gifEmoji;
    QString m_gifBackground;
    bool m_gifFavorite = false;
    bool m_gifStarred = false;
    QString m_pollQuestion;
    QString m_pollType;
    QString m_pollVotes;
    bool m_pollResults = false;
    bool m_pollClosed = false;
    QVariantList m_pollOptions;
    bool m_pollMultiple = false;
    bool m_pollVoteButton = false;
    bool m_pollCanAdd = false;
    bool m_pollCanRetract = false;
    bool m_pollCanClose = false;
    // Options chosen on a multiple-choice poll and not sent yet; they belong to the message shown.
    QStringList m_pollSelection;
    QMetaObject::Connection m_uploadsLink;
    QMetaObject::Connection m_pollsLink;
    QMetaObject::Connection m_favouritesLink;
    QMetaObject::Connection m_playbackLink;
    QMetaObject::Connection m_positionLink;
    QMetaObject::Connection m_durationLink;
};

} // namespace conversation
