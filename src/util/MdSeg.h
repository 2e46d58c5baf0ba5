#pragma once

#include <QFlags>
#include <QString>
#include <optional>

namespace util {

enum class MdStyle : unsigned {
    Bold = 1u << 0,
    Code = 1u << 1,
    Italic = 1u << 2,
    Spoiler = 1u << 3,
    Strike = 1u << 4,
    Underline = 1u << 5,
};
Q_DECLARE_FLAGS(MdStyles, MdStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(MdStyles)

// One styled run of a message text.
struct MdSeg
{
    QString text;
    MdStyles styles;
    std::optional<QString> link; // the safe address, when the run is a link label

    bool operator==(const MdSeg &other) const = default;
};

} // namespace util
