#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

namespace mobile {

// The narrow drawer's menu: the desktop drawer's entries for the account's rights and lists, with the
// folder manager after saved messages and signing out at the end.
class MobileDrawerEntries : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    struct Entry
    {
        QString key;
        QString label; // the Russian source text
        QString icon;
    };
    static QList<Entry> visible(bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices);
    // {key, label (translated), icon} of each shown entry, in order.
    Q_INVOKABLE static QVariantList entries(
        bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices);
};

} // namespace mobile
