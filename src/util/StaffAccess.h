#pragma once

#include "util/StaffCap.h"

#include <QList>
#include <QString>

namespace util {

// The ten staff capabilities in their fixed order.
const QList<StaffCap> &staffCaps();

// OR of the capabilities of "watch", "duty" or "senior"; 0 for any other name.
qint64 staffPresetMask(const QString &name);

// Grant-log text for a change of a staff mask.
// `word` gives each fixed text and capability title in the interface language (none: as written).
QString staffChangeLabel(qint64 before, qint64 after, QString (*word)(const QString &) = nullptr);

// "dd.MM HH:mm" in local time, or empty below 1.
QString formatGrantTime(qint64 ms);

QString staffActionLabel(const QString &code);
QString staffCategoryLabel(const QString &code);

bool staffIsSenior(bool staffAdmin, qint64 mask);

} // namespace util
