#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}

namespace chat {

// The sticker rows of the panel's sticker tab: the stickers of the chosen pack (all of them without one),
// as the renderer takes them.
class StickerGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StickerPanelModel")
public:
    enum Role { StickerIdRole = Qt::UserRole + 1, FormatRole, DataRole };
    struct Row
    {
        QString id;
        QString format;
        QString data;
        bool operator==(const Row &) const = default;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Row by row: kept rows stay, changed ones say so, the rest are inserted or removed.
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

// The sticker, emoji and GIF panel beside the composer: its tab, the emoji blocks with recents and the
// search over names and keywords, the packs and their stickers, and what a pick does.
class StickerPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList emojiBlocks READ emojiBlocks NOTIFY emojiBlocksChanged)
    Q_PROPERTY(QStringList emojiResults READ emojiResults NOTIFY queryChanged)
    Q_PROPERTY(QVariantList packs READ packs NOTIFY packsChanged)
    Q_PROPERTY(QString activePackId READ activePackId NOTIFY packsChanged)
    Q_PROPERTY(StickerGridModel *stickers READ stickers CONSTANT)
public:
    explicit StickerPanelModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const QVariantList &emojiBlocks() const { return m_blocks; }
    const QStringList &emojiResults() const { return m_results; }
    QVariantList packs() const;
    QString activePackId() const;
    StickerGridModel *stickers() { return &m_grid; }

    // The emoji goes first in the recents; the caller puts it into the field.
    Q_INVOKABLE void pickEmoji(const QString &glyph);
    Q_INVOKABLE void choosePack(const QString &packId);
    Q_INVOKABLE void sendSticker(const QString &stickerId);
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void tabChanged();
    void queryChanged();
    void emojiBlocksChanged();
    void packsChanged();

private:
    void rebuildBlocks();
    void rebuildStickers();

    QPointer<state::AppState> m_app;
    QString m_tab = QStringLiteral("emoji");
    QString m_query;
    QVariantList m_blocks;
    QStringList m_blocksRecent;
    quint64 m_blocksLocale = quint64(-1);
    QStringList m_results;
    StickerGridModel m_grid;
    QMetaObject::Connection m_stickersChanged, m_recentChanged, m_localeChanged;
};

} // namespace chat
