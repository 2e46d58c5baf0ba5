#pragma once

#include <QString>

namespace model {

// A preview card for a link in a message.
struct LinkPreview
{
    QString url;
    QString title;
    QString description;
    QString imageUrl;
    QString siteName;
    QString kind = QStringLiteral("web"); // "web", or "talvik" for the system's own links
    QString slug; // invite slug of the system's own invite links

    // The link leads into the system itself; tapping opens the join preview of `slug`.
    bool isTalvik() const;

    bool operator==(const LinkPreview &) const = default;
};

} // namespace model
