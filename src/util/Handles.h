#pragma once

#include <QString>
#include <QStringList>

namespace util {

// Public user names ("handles") as people type them, with or without "@".
QString bareHandle(const QString &text);
QString atHandle(const QString &text);
bool sameHandle(const QString &a, const QString &b);
QStringList uniqueHandles(const QStringList &list);
QString extraHandlesCaption(const QStringList &list);

} // namespace util
