#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>
#include <utility>

namespace util {

// A hasher for ids in std containers: the standard library's byte hash over the UTF-16 units (Qt's own string
// hash is slow for short ids, see TextKey).
struct TextHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept
    {
        return std::hash<std::u16string_view>{}(std::u16string_view(text.utf16(), size_t(text.size())));
    }
    size_t operator()(const QString &text) const noexcept { return (*this)(QStringView(text)); }
};

// Equality to go with it, so a QString key can be found by a QStringView.
struct TextEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// A QString key for QHash and QSet, hashed by TextHash. Qt 6.4's seeded string hash takes a path for texts
// under eight units that costs over a hundred nanoseconds on CPUs with vector AES (ids such as a chat's are
// often that short); longer texts, and everything else about QHash, are unaffected.
struct TextKey : QString
{
    TextKey() = default;
    TextKey(const QString &text)
        : QString(text)
    { }
    TextKey(QString &&text)
        : QString(std::move(text))
    { }
};

inline size_t qHash(const TextKey &key, size_t seed = 0) noexcept
{
    return TextHash{}(key) ^ seed;
}

} // namespace util
