#pragma once

#include "models/CustomSticker.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace data {

// The 36 built-in animated stickers. Every client ships the same assets, so a message carries only the
// reference "tlk:" + id ("tlk:tlk_salute") instead of the animation.
class DefaultStickers
{
public:
    // Reads an asset's text by its path ("assets/stickers/<name>.json"); nothing on any failure.
    using AssetReader = std::function<std::optional<QString>(const QString &path)>;

    struct Row
    {
        QString name;
        QString emoji;
    };

    // The process-wide set, reading from the asset store.
    static DefaultStickers &instance();

    explicit DefaultStickers(AssetReader reader);

    // The loaded stickers in table order. Loads on the first call; rows whose asset failed are left out and
    // not retried during the life of this set. Assets come from memory, so this never waits on disk.
    QList<model::CustomSticker> ensureLoaded();
    // None when the id is not built-in, loading has not run yet, or its asset failed to load.
    std::optional<model::CustomSticker> byId(const QString &id) const;
    bool loaded() const { return m_loaded; }

    // The table's emoji for a built-in id; empty for any other id. Needs no loading.
    static QString emojiFor(const QString &id);
    static const QList<Row> &table();
    static QString idFor(const QString &name); // "tlk_" + name
    static QString assetPath(const QString &name); // "assets/stickers/" + name + ".json"
    static QString referenceFor(const QString &id); // "tlk:" + id
    // The id inside a "tlk:" reference, or nothing for any other sticker text.
    static std::optional<QString> idFromReference(const std::optional<QString> &sticker);

    static constexpr const char *kPackId = "talvik";

private:
    AssetReader m_reader;
    QHash<QString, model::CustomSticker> m_byId;
    QStringList m_order;
    bool m_loaded = false;
};

} // namespace data
