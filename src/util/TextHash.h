#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>

namespace util {

// A hasher for ids in std containers: the standard library's byte hash over the UTF-16 units, which costs a
// fraction of QHash's string hash on the thousands of ids a chat-list poll looks up.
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

} // namespace util
