#pragma once

#include "models/DeskCase.h"
#include "models/StaffContextLineView.h"
#include "models/StaffDossierView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

class StaffDesk;

// What the staff desk screen holds while it is open: the tab, the selections, the one busy flag, the
// term and the editors of the open case, its context and dossier, and the refusal text of a measure.
// The desk's lists stay with StaffDesk; every call's completion first checks that the screen still exists.
class StaffDeskScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the desk's layer")

    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString selectedCaseId READ selectedCaseId NOTIFY changed)
    Q_PROPERTY(QString selectedActId READ selectedActId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(qint64 termMs READ termMs WRITE setTermMs NOTIFY changed)
    Q_PROPERTY(QString reply READ reply WRITE setReply NOTIFY changed)
    Q_PROPERTY(QString rule READ rule WRITE setRule NOTIFY changed)
    Q_PROPERTY(QString refusal READ refusal NOTIFY changed)

public:
    static constexpr qint64 kDefaultTermMs = 3600000;
    static constexpr qint64 kAppealsCaps = 16 | 32;
    static constexpr qint64 kJournalCap = 128;

    StaffDeskScreen(StaffDesk &desk, QString myId, bool admin, qint64 mask, QObject *parent = nullptr);

    // The tab chips: none when only the queue is allowed, else "queue" and what the mask allows.
    static QStringList deskChips(bool admin, qint64 mask);
    // The queue's body text, empty when the rows show: loading, then the error, then the empty text.
    static QString queueBodyText(bool loading, const QString &error, bool empty);
    // The refusal of "warn", "restrict" and "ban" without a rule; empty when the measure may go.
    static QString ruleRefusal(const QString &action, const QString &rule);

    QString tab() const { return m_tab; }
    QStringList chips() const { return deskChips(m_admin, m_mask); }
    QString selectedCaseId() const { return m_selectedCase; }
    QString selectedActId() const { return m_selectedAct; }
    bool busy() const { return m_busy; }
    qint64 termMs() const { return m_term; }
    void setTermMs(qint64 ms);
    QString reply() const { return m_reply; }
    void setReply(const QString &text);
    QString rule() const { return m_rule; }
    void setRule(const QString &text);
    QString refusal() const { return m_refusal; }
    const QList<model::StaffContextLineView> &context() const { return m_context; }
    // Whether context lines are set for the open case (an empty answer counts).
    bool contextLoaded() const { return m_contextLoaded; }
    const std::optional<model::StaffDossierView> &dossier() const { return m_dossier; }

    // The selected case: first in the queue, then in the appeals; none when its id vanished (the id stays).
    std::optional<model::DeskCase> selectedCase() const;
    Q_INVOKABLE bool hasSelectedCase() const { return selectedCase().has_value(); }
    Q_INVOKABLE bool hasSelectedAct() const;
    // The queue tab's body text for the desk's current lists (empty: the rows show).
    Q_INVOKABLE QString queueBody() const;

    Q_INVOKABLE void setTab(const QString &tab);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openCase(const QString &caseId);
    Q_INVOKABLE void openAct(const QString &actId);
    // One step back; true when the desk itself is to close.
    Q_INVOKABLE bool back(bool wide);

    QCoro::Task<void> claim(QString caseId);
    QCoro::Task<void> close(QString caseId);
    QCoro::Task<void> act(QString caseId, QString action, qint64 durationMs = 0);
    QCoro::Task<void> answerAppeal(QString caseId, bool lift);
    // Of several loads for the open case only the newest request's answer is applied.
    QCoro::Task<void> loadContext(QString caseId);
    QCoro::Task<void> loadDossier(QString userId);
    // Sets the verification mark, then loads the dossier again (its label follows the answer).
    QCoro::Task<void> verify(QString userId, bool verified);

    void setNow(std::function<qint64()> now) { m_now = std::move(now); }

signals:
    void changed();

private:
    StaffDesk &m_desk;
    QString m_me;
    bool m_admin = false;
    qint64 m_mask = 0;
    QString m_tab = QStringLiteral("queue");
    QString m_selectedCase;
    QString m_selectedAct;
    bool m_busy = false;
    qint64 m_term = kDefaultTermMs;
    QString m_reply;
    QString m_rule;
    QString m_refusal;
    QList<model::StaffContextLineView> m_context;
    bool m_contextLoaded = false;
    std::optional<model::StaffDossierView> m_dossier;
    quint64 m_contextSeq = 0;
    quint64 m_dossierSeq = 0;
    std::function<qint64()> m_now;
};

} // namespace state
