#pragma once

#include "services/account/AccountRecords.h"
#include "util/Clock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {

class StaffDesk;

// The appointment screen of staff administrators: people found by a debounced search, one account's staff
// mask edited with presets and switches and saved, and the grant journal. Lists stay with StaffDesk.
class StaffAppointState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment layer")

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool journalTab READ journalTab WRITE setJournalTab NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(qint64 editedMask READ editedMask WRITE setEditedMask NOTIFY changed)
    Q_PROPERTY(qint64 loadedMask READ loadedMask NOTIFY changed)
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString secondary READ secondary NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The people list: the list body text (empty when rows show), the holders and the found accounts.
    Q_PROPERTY(QString peopleBody READ peopleBody NOTIFY changed)
    Q_PROPERTY(QVariantList holders READ holders NOTIFY changed)
    Q_PROPERTY(QVariantList found READ found NOTIFY changed)
    Q_PROPERTY(QVariantList grants READ grants NOTIFY changed)
    Q_PROPERTY(QString grantsEmpty READ grantsEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList caps READ caps CONSTANT)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    static constexpr qint64 kSearchDebounceMs = 250;

    StaffAppointState(StaffDesk &desk, util::Clock &clock, QObject *parent = nullptr);

    // The second line under a person's name: "Владелец", the titles of the mask's capabilities, the
    // @username, else the e-mail.
    static QString personLine(const services::AdminUser &user);

    // Loads the accounts and the journal once, after the first frame.
    Q_INVOKABLE void start();

    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool journalTab() const { return m_journal; }
    void setJournalTab(bool on);
    QString selectedId() const { return m_selected; }
    qint64 editedMask() const { return m_edited; }
    void setEditedMask(qint64 mask);
    Q_INVOKABLE void toggleBit(qint64 bit) { setEditedMask(m_edited ^ bit); }
    qint64 loadedMask() const { return m_loaded; }
    bool owner() const { return m_owner; }
    QString displayName() const { return m_name; }
    QString secondary() const { return m_secondary; }
    bool saving() const { return m_saving; }
    QString peopleBody() const;
    QVariantList holders() const;
    QVariantList found() const;
    QVariantList grants() const;
    QString grantsEmpty() const;
    QVariantList caps() const;
    QVariantList presets() const;

    Q_INVOKABLE void open(const QString &userId);
    Q_INVOKABLE void deselect();
    // One step back; true when the screen itself is to close.
    Q_INVOKABLE bool back(bool wide);
    Q_INVOKABLE void save() { saveMask(); }
    QCoro::Task<void> saveMask();

signals:
    void changed();

private:
    QVariantMap rowOf(const services::AdminUser &user) const;

    StaffDesk &m_desk;
    util::Clock &m_clock;
    util::TimerHandle m_search;
    QString m_query;
    bool m_journal = false;
    QString m_selected;
    qint64 m_edited = 0;
    qint64 m_loaded = 0;
    bool m_owner = false;
    QString m_name;
    QString m_secondary;
    bool m_saving = false;
};

} // namespace state
