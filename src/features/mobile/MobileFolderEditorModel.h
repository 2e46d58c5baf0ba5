/*
 * Declares the object behind the folder editor page. QML sets the app and the folder id, binds to
 * the properties and calls the invokables. Three signals split the updates: folderChanged for what
 * comes from the folder, viewChanged for what comes from m_view, and emojiOpenChanged for the
 * grid. Closing is left to the page, which is asked through closeRequested.
 */
#pragma once

#include "features/mobile/MobileFolderChatRows.h"
#include "features/mobile/MobileFolderRules.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QPointer>
#include <QtQmlIntegration>

namespace mobile {

// The folder editor page: which view is shown, the rows of its cards and picker, and its edits, each applied to
// the folder at once.
class MobileFolderEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString folderId READ folderId WRITE setFolderId NOTIFY folderChanged)
    Q_PROPERTY(bool startInPicker READ pickerOpen WRITE setStartInPicker NOTIFY viewChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY folderChanged)
    Q_PROPERTY(QString name READ name NOTIFY folderChanged)
    Q_PROPERTY(QString emoji READ emoji NOTIFY folderChanged)
    Q_PROPERTY(QStringList types READ types NOTIFY folderChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY viewChanged)
    Q_PROPERTY(bool exclusionMode READ exclusionMode NOTIFY viewChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(bool emojiOpen READ emojiOpen NOTIFY emojiOpenChanged)
    Q_PROPERTY(mobile::MobileFolderChatRows *included READ included CONSTANT)
    Q_PROPERTY(mobile::MobileFolderChatRows *excluded READ excluded CONSTANT)
    Q_PROPERTY(mobile::MobileFolderChatRows *candidates READ candidates CONSTANT)
    Q_PROPERTY(QVariantList typeRows READ typeRows CONSTANT)
    Q_PROPERTY(QStringList emojiGrid READ emojiGrid CONSTANT)
public:
    explicit MobileFolderEditorModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &folderId() const { return m_folderId; }
    void setFolderId(const QString &id);
    // Backs a property that reads pickerOpen(), so it gives back the picker's present state, not
    // the value last written.
    void setStartInPicker(bool on);
    // Also false while no app is set or the id is empty, so it alone does not tell that a folder
    // was deleted.
    bool exists() const { return folder() != nullptr; }
    QString name() const;
    QString emoji() const;
    QStringList types() const;
    bool pickerOpen() const { return m_view.picker; }
    bool exclusionMode() const { return m_view.exclusion; }
    const QString &query() const { return m_view.query; }
    void setQuery(const QString &query);
    QString title() const { return folderEditorTitle(m_view); }
    bool emojiOpen() const { return m_emojiOpen; }
    // The three row models are members: their addresses stay the same for this object's life,
    // which is why the properties are CONSTANT, and only their rows change.
    MobileFolderChatRows *included() { return &m_included; }
    MobileFolderChatRows *excluded() { return &m_excluded; }
    MobileFolderChatRows *candidates() { return &m_candidates; }
    static QVariantList typeRows();
    static QStringList emojiGrid() { return folderEmojiGrid(); }

    // The name field's every edit.
    Q_INVOKABLE void editName(const QString &text);
    Q_INVOKABLE void toggleEmojiGrid();
    Q_INVOKABLE void pickEmoji(const QString &glyph);
    Q_INVOKABLE void openPicker(bool exclusion);
    // The header's cross: back to the main view from the picker, else the page closes.
    Q_INVOKABLE void cross();
    Q_INVOKABLE void toggleType(const QString &type);
    Q_INVOKABLE void toggleCandidate(const QString &chatId);
    Q_INVOKABLE void removeIncluded(const QString &chatId);
    Q_INVOKABLE void removeExcluded(const QString &chatId);
    // The tick: applies the name once more, confirms only a name that took, and closes.
    Q_INVOKABLE void save(const QString &text);

signals:
    void appChanged();
    // Emitted at the end of each rebuild(), even when the folder's values are the same as before.
    void folderChanged();
    void viewChanged();
    void emojiOpenChanged();
    // Comes from the cross in the main view, from save(), and once when the folder disappears.
    void closeRequested();

private:
    // Looked up anew on each call and null without app or folder. Do not keep the pointer across
    // an edit; save() asks again after its rename.
    const model::Folder *folder() const;
    void rebuild();
    void rebuildCandidates();
    // The one way to change m_view: it keeps the candidates and viewChanged in step with it.
    void setView(const FolderEditorView &view);
    // Rows in the order of the ids, all of them ticked.
    std::vector<FolderChatRow> idRows(const QStringList &ids) const;

    // Becomes null by itself when the app object is destroyed, hence the checks before each use.
    QPointer<state::AppState> m_app;
    QString m_folderId;
    FolderEditorView m_view;
    bool m_emojiOpen = false;
    // Set once the loss of the current folder was reported; setFolderId() resets it.
    bool m_goneReported = false;
    MobileFolderChatRows m_included;
    MobileFolderChatRows m_excluded;
    MobileFolderChatRows m_candidates;
    util::Links m_links;
};

} // namespace mobile
