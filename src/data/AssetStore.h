#pragma once

#include <QString>

#include <optional>

namespace data {

// Text assets compiled into the binary as Qt resources (":/assets/..."), read once and then served from
// memory for the life of the process.
class AssetStore
{
public:
    // The asset's text by its path relative to the resource root ("assets/stickers/joy.json"),
    // or nothing when it is missing or unreadable.
    static std::optional<QString> text(const QString &path);
};

} // namespace data
