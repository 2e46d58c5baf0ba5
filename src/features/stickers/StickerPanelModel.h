#pragma once

#include "features/stickers/EmojiRowsModel.h"
#include "features/stickers/StickerRowsModel.h"
#include "state/AppState.h" // complete for the module's type registrations

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace stickers {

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
    // The same blocks as rows of captions and glyphs, for the emoji page.
    Q_PROPERTY(EmojiRowsModel *emojiRows READ emojiRows CONSTANT)
    Q_PROPERTY(QStringList emojiResults READ emojiResults NOTIFY queryChanged)
    // The sticker page's rows, filtered by the search text.
    Q_PROPERTY(StickerRowsModel *stickerRows READ stickerRows CONSTANT)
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
    StickerRowsModel *stickerRows() { return &m_rows; }
    EmojiRowsModel *emojiRows() { return &m_emojiRows; }

    // The emoji goes first in the recents; the caller puts it into the field.
    Q_INVOKABLE void pickEmoji(const QString &glyph);
    Q_INVOKABLE void sendSticker(const QString &stickerId);
    // A quick sticker: the glyph itself is sent.
    Q_INVOKABLE void sendQuick(const QString &glyph);
    Q_INVOKABLE void openCreate();
    Q_INVOKABLE void openManager();
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void tabChanged();
    void queryChanged();
    void emojiBlocksChanged();

private:
    void rebuildBlocks();
    void rebuildStickers();
    // Reads the keyword index, then searches the text typed meanwhile again.
    QCoro::Task<> searchOnceLoaded();

    QPointer<state::AppState> m_app;
    QString m_tab = QStringLiteral("emoji");
    QString m_query;
    QVariantList m_blocks;
    QStringList m_blocksRecent;
    quint64 m_blocksLocale = quint64(-1);
    QStringList m_results;
    EmojiRowsModel m_emojiRows;
    StickerRowsModel m_rows;
    QMetaObject::Connection m_stickersChanged, m_recentChanged, m_localeChanged;
};

} // namespace stickers
