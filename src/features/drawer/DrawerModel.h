#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace common {
class AppEnv;
}

namespace drawer {

// What the drawer lists: the entries shown for the user's rights and lists, the own-user card, and the
// footer that names this platform. Choosing an entry closes the drawer and asks for its destination.
class DrawerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString ownName READ ownName NOTIFY ownChanged)
    Q_PROPERTY(QString ownInitials READ ownInitials NOTIFY ownChanged)
    Q_PROPERTY(QString ownGradient READ ownGradient NOTIFY ownChanged)
    Q_PROPERTY(bool canOpenStaffQueue READ canOpenStaffQueue WRITE setCanOpenStaffQueue NOTIFY entriesChanged)
    Q_PROPERTY(bool isStaffAdmin READ isStaffAdmin WRITE setIsStaffAdmin NOTIFY entriesChanged)
    Q_PROPERTY(bool hasMyReports READ hasMyReports WRITE setHasMyReports NOTIFY entriesChanged)
    Q_PROPERTY(bool hasMyNotices READ hasMyNotices WRITE setHasMyNotices NOTIFY entriesChanged)
public:
    struct Entry
    {
        QString key;
        QString label; // the Russian source text
        QString icon; // 24-unit path data
    };

    explicit DrawerModel(QObject *parent); // no default: QML must use create()
    static DrawerModel *of(QQmlEngine *engine);
    static DrawerModel *create(QQmlEngine *engine, QJSEngine *);

    // The entries shown, in order, for the given rights and lists.
    static QList<Entry> visibleEntries(bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices);
    // "Zelmor Chat · " and this platform's name and " · ".
    static QString footerText();

    QVariantList entries() const;
    QString footer() const { return footerText(); }
    // The signed-in user's card; the look comes from the name until the own-user record is in the state.
    QString ownName() const;
    QString ownInitials() const;
    QString ownGradient() const;
    bool canOpenStaffQueue() const { return m_staffQueue; }
    void setCanOpenStaffQueue(bool on);
    bool isStaffAdmin() const { return m_staffAdmin; }
    void setIsStaffAdmin(bool on);
    bool hasMyReports() const { return m_myReports; }
    void setHasMyReports(bool on);
    bool hasMyNotices() const { return m_myNotices; }
    void setHasMyNotices(bool on);

    // Closes the drawer and asks for the entry's destination ("profile", "createGuild", "saved", "settings",
    // "staffQueue", "myReports", "myNotices", "staffDesk", "staffAdmin", "about").
    Q_INVOKABLE void activate(const QString &key);

signals:
    void entriesChanged();
    void ownChanged();
    // The destinations whose screens come with later work listen here.
    void requested(const QString &key);

private:
    void set(bool &field, bool on);

    QPointer<common::AppEnv> m_env;
    bool m_staffQueue = false;
    bool m_staffAdmin = false;
    bool m_myReports = false;
    bool m_myNotices = false;
};

} // namespace drawer
