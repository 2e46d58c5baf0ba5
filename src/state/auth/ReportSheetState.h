#pragma once

#include "models/ReportDraft.h"
#include "services/account/AccountRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

// The report sheet over the open report draft: one category, an optional comment, one send at a time.
// A draft of another target starts the sheet afresh, so a comment written for one target is never filed
// against another.
class ReportSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the report layer")

    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString snapshot READ snapshot NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

public:
    static constexpr int kCommentLimit = 500;

    struct Ports
    {
        std::function<QCoro::Task<bool>(services::ReportFiling)> file;
        std::function<void(const QString &)> toast;
        std::function<void()> close; // drops the draft
    };

    explicit ReportSheetState(Ports ports, QObject *parent = nullptr);

    // The six category codes in the sheet's order.
    static const QStringList &categories();

    // The draft changed (none: the sheet is gone).
    void setDraft(const std::optional<model::ReportDraft> &draft);

    bool isOpen() const { return m_draft.has_value(); }
    QString title() const { return m_draft ? m_draft->title : QString(); }
    QString snapshot() const { return m_draft ? m_draft->snapshot : QString(); }
    QString category() const { return m_category; }
    void setCategory(const QString &code);
    QString comment() const { return m_comment; }
    void setComment(const QString &text);
    bool sending() const { return m_sending; }
    bool canSend() const { return m_draft && !m_category.isEmpty() && !m_sending; }

    Q_INVOKABLE void send() { sendReport(); }
    QCoro::Task<void> sendReport();

signals:
    void changed();

private:
    Ports m_ports;
    std::optional<model::ReportDraft> m_draft;
    quint64 m_draftSerial = 0;
    QString m_category;
    QString m_comment;
    bool m_sending = false;
};

} // namespace state
