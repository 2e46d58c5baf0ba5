#pragma once

#include "features/chat/MessageFiles.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariantList>
#include <QtQmlIntegration>

namespace chat {

// Where a context menu goes in a window of W×H for a pointer at (x, y): beside the pointer, flipped to the
// left or above when it would leave the window, kept 8 px inside and 40 px below the top; `anchor` is the
// pointer seen from the menu's top-left corner, so the menu grows out of it.
struct CtxPlacement
{
    double left = 0;
    double top = 0;
    double maxWidth = 0;
    double maxHeight = 0;
    double anchorX = 0;
    double anchorY = 0;
    bool operator==(const CtxPlacement &) const = default;
};
CtxPlacement placeCtxMenu(double windowW, double windowH, double menuW, double menuH, double x, double y);

// The window's context-menu layer: what is open, from the application state, and where it goes. The target
// and place of the last menu stay after it closes, so the closing animation can still draw it.
class ContextMenuLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool open READ open NOTIFY menuChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY menuChanged)
    Q_PROPERTY(double x READ x NOTIFY menuChanged)
    Q_PROPERTY(double y READ y NOTIFY menuChanged)
    Q_PROPERTY(QString chatId READ chatId NOTIFY menuChanged)
    Q_PROPERTY(int msgIndex READ msgIndex NOTIFY menuChanged)
    Q_PROPERTY(bool mine READ mine NOTIFY menuChanged)
    // Changes with every new opening, also of the same target at another place.
    Q_PROPERTY(quint64 generation READ generation NOTIFY menuChanged)
    // The open menu's rows: {key, label, danger, icon}, a "divider" row for a line.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The message menu's quick-reaction strip: {emoji, chosen}; all 54 while unfolded.
    Q_PROPERTY(QVariantList reactions READ reactions NOTIFY rowsChanged)
    Q_PROPERTY(bool reactExpanded READ reactExpanded WRITE setReactExpanded NOTIFY rowsChanged)
    // The message takes reactions (one never sent does not): the strip shows.
    Q_PROPERTY(bool reactable READ reactable NOTIFY rowsChanged)
    // The time footer of an own or edited message; empty for none.
    Q_PROPERTY(QString footer READ footer NOTIFY rowsChanged)
    Q_PROPERTY(bool footerEdited READ footerEdited NOTIFY rowsChanged)
    // The message menu's tag palette in place of its rows, after "Добавить тег".
    Q_PROPERTY(bool showTags READ showTags NOTIFY rowsChanged)
    Q_PROPERTY(QStringList tagPalette READ tagPalette CONSTANT)
    // The chat menu's folder page in place of its rows: {id, name, emoji, tint, inFolder} per user folder.
    Q_PROPERTY(bool showFolders READ showFolders WRITE setShowFolders NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY rowsChanged)
public:
    explicit ContextMenuLayer(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool open() const;
    QString kind() const;
    double x() const;
    double y() const;
    QString chatId() const;
    int msgIndex() const;
    bool mine() const;
    quint64 generation() const { return m_generation; }

    Q_INVOKABLE QVariantMap place(double windowW, double windowH, double menuW, double menuH) const;
    Q_INVOKABLE void close();
    // A right click on the barrier: the menu moves to the innermost marked message or chat under the
    // window point, or closes when there is none. `layer` is the layer's own item, left out of the search.
    Q_INVOKABLE void retarget(QQuickItem *layer, double sceneX, double sceneY);
    // The same with the target already found: a chat id, or none to close.
    Q_INVOKABLE void reopenChat(const QString &chatId, double x, double y);

    QVariantList rows() const { return m_rows; }
    QVariantList reactions() const;
    bool reactExpanded() const { return m_reactExpanded; }
    void setReactExpanded(bool on);
    bool reactable() const { return m_reactable; }
    QString footer() const { return m_footer; }
    bool footerEdited() const { return m_footerEdited; }
    // Runs the row's action.
    Q_INVOKABLE void trigger(const QString &key);
    Q_INVOKABLE void react(const QString &emoji);

    bool showTags() const { return m_showTags; }
    static QStringList tagPalette();
    Q_INVOKABLE void pickTag(const QString &emoji);
    bool showFolders() const { return m_showFolders; }
    void setShowFolders(bool on);
    QVariantList folderRows() const { return m_folderRows; }
    // Puts the chat into the folder or takes it out, with the toast; the page stays open.
    Q_INVOKABLE void toggleFolder(const QString &folderId);
    Q_INVOKABLE void manageFolders();

    // Saving and copying a message's files; the view answers its save dialogs here.
    MessageFiles *files() { return &m_files; }
    Q_INVOKABLE void saveDialogAnswered(const QUrl &file) { m_files.saveDialogAnswered(file); }

signals:
    void appChanged();
    void menuChanged();
    void rowsChanged();
    // The delete choice asks about the message at the index (or the selection when -1).
    void deleteChoiceRequested(int index, bool allowForEveryone);
    void saveDialogRequested(const QString &title, const QUrl &folder, const QUrl &file);

private:
    void follow();
    void rebuild();
    void buildMessageRows();
    void buildChatRows();
    void buildFolderRows();

    QPointer<state::AppState> m_app;
    std::optional<state::CtxMenu> m_now;
    std::optional<state::CtxMenu> m_last; // the shown menu, kept while it closes
    quint64 m_generation = 0;
    QMetaObject::Connection m_link;
    QList<QMetaObject::Connection> m_watch;
    QVariantList m_rows;
    bool m_reactExpanded = false;
    bool m_reactable = false;
    QString m_footer;
    bool m_footerEdited = false;
    bool m_showTags = false;
    bool m_showFolders = false;
    QVariantList m_folderRows;
    MessageFiles m_files;
};

} // namespace chat
