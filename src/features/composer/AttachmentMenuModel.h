#pragma once

#include "models/MediaFile.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}

namespace composer {

// The attachment menu while it is shown: the recent files as tiles with their selection numbers, the selection
// (at most 10, in the order chosen) sent at once through the preview with a caption, and the sources (gallery,
// file, music, paste, poll in groups). The selection goes with the menu.
class AttachmentMenuModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *app READ appObject WRITE setAppObject NOTIFY appChanged)
    // {name, source, video, label, dur, number}: number is the place in the selection from 1, or 0.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool pollShown READ pollShown NOTIFY changed)
public:
    enum PickKind {
        Gallery = 0,
        File = 1,
        Music = 2,
    };
    Q_ENUM(PickKind)
    static constexpr int kMaxSelected = 10;

    explicit AttachmentMenuModel(QObject *parent = nullptr);

    QObject *appObject() const;
    void setAppObject(QObject *app);
    const QVariantList &tiles() const { return m_tiles; }
    int selectedCount() const { return int(m_selection.size()); }
    bool pollShown() const;
    const QList<int> &selection() const { return m_selection; }

    Q_INVOKABLE void toggle(int index);
    // The selected files in the order chosen go out at once with the trimmed caption.
    Q_INVOKABLE void send(const QString &caption);
    // A picker's answer; none closes the menu.
    Q_INVOKABLE void picked(const QList<QUrl> &urls, int kind);
    void pickedFiles(const QList<model::MediaFile> &files);
    // The clipboard's picture as a PNG file; without one a toast, and the menu closes.
    Q_INVOKABLE void paste();
    void pasteImage(const QImage &image);
    Q_INVOKABLE void openPoll();
    Q_INVOKABLE void hover(bool inside);
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void changed();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
    QList<int> m_selection;
    QVariantList m_tiles;
};

} // namespace composer
