#pragma once

#include "util/MdSeg.h"

#include <QList>
#include <QString>
#include <optional>

namespace util {

// Splits a message text into styled runs; adjacent runs of equal style and link are merged.
QList<MdSeg> parseMarkdown(const QString &text);

// One-line preview that never shows spoiler text: spoiler runs become four bullets.
QString previewWithoutSpoilers(const QString &text);

// The one line a chat row, reply quote or composer bar shows for a message text: the mark-up drawn as plain text
// (markers gone, link labels kept, spoilers as four bullets) with line breaks folded into single spaces.
QString plainPreview(const QString &text);

// The address a link may open: http(s), tg and mailto as written, a bare "host.tld/..." as https; else none.
std::optional<QString> safeLinkUrl(const QString &target);

bool safeScheme(const QString &target);

} // namespace util
