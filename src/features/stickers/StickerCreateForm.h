#pragma once

#include "models/MediaFile.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {
class AppState;
}
Q_MOC_INCLUDE("state/AppState.h")

namespace stickers {

// The new sticker pack dialog's state: the cover, the name and the staged files, kept as they are until
// "Создать" hands them to the application state, which makes the pack and its stickers.
class StickerCreateForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)
    // The cover's preview: format, data, name.
    Q_PROPERTY(QVariantMap cover READ cover NOTIFY changed)
    // The staged files' previews, in the order added.
    Q_PROPERTY(QVariantList staged READ staged NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit StickerCreateForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    bool hasCover() const { return m_cover.has_value(); }
    QVariantMap cover() const;
    QVariantList staged() const;
    int count() const { return int(m_staged.size()) + (m_cover ? 1 : 0); }
    bool canCreate() const { return !m_name.trimmed().isEmpty() && m_cover && !m_busy; }
    bool busy() const { return m_busy; }

    // From the cover picker: the first readable file becomes the cover, the rest are ignored.
    Q_INVOKABLE void chooseCover(const QList<QUrl> &urls);
    // From the add tile: every readable file is staged, without a test.
    Q_INVOKABLE void addFiles(const QList<QUrl> &urls);
    // Dropped items: only sticker files count; the first becomes the cover when there is none. Toasts when
    // none is a sticker file.
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    Q_INVOKABLE void removeStaged(int index);
    // Makes the pack; the dialog closes when it was made and stays with its contents otherwise.
    Q_INVOKABLE void create();
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void changed();

private:
    QCoro::Task<> createPack(QString name, QList<model::MediaFile> files);

    QPointer<state::AppState> m_app;
    QString m_name;
    std::optional<model::MediaFile> m_cover;
    QList<model::MediaFile> m_staged;
    bool m_busy = false;
};

} // namespace stickers
