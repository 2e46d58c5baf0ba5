#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}
Q_MOC_INCLUDE("state/AppState.h")

namespace stickers {

// The sticker manager overlay: one section per pack in list order (the built-in one included), then the
// loose stickers whose pack is gone; the count line; and the pack and sticker operations, which the state
// stores and syncs.
class StickerManagerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // Each: packId (empty for the loose section), name, loose, active, count, coverFormat, coverData,
    // stickers (id, format, data).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY sectionsChanged)
public:
    explicit StickerManagerModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QVariantList &sections() const { return m_sections; }
    QString countLine() const;

    // The packs a sticker of the section can move to (id, name), in list order.
    Q_INVOKABLE QVariantList moveTargets(const QString &sectionPackId) const;
    Q_INVOKABLE void rename(const QString &packId, const QString &name);
    Q_INVOKABLE void deletePack(const QString &packId);
    Q_INVOKABLE void setActive(const QString &packId);
    Q_INVOKABLE void removeSticker(const QString &stickerId);
    Q_INVOKABLE void moveSticker(const QString &stickerId, const QString &packId);
    // Picked or dropped files into the pack; unreadable items (folders, remote addresses) are skipped and
    // nothing happens when none is left. False then.
    Q_INVOKABLE bool addFiles(const QList<QUrl> &urls, const QString &packId);
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void sectionsChanged();

private:
    void rebuild();

    QPointer<state::AppState> m_app;
    QVariantList m_sections;
    int m_stickerCount = 0;
    int m_packCount = 0;
    QMetaObject::Connection m_changed;
};

} // namespace stickers
