#pragma once

#include "models/PollData.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace composer {

// The form of the new poll dialog: the question, 2 to 12 options, the settings and the closing delay; whether it
// may be created, and the poll it makes. Everything typed goes with the dialog.
class NewPollForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(bool showVoters MEMBER m_showVoters NOTIFY changed)
    Q_PROPERTY(bool multiple MEMBER m_multiple NOTIFY changed)
    Q_PROPERTY(bool allowAdd MEMBER m_allowAdd NOTIFY changed)
    Q_PROPERTY(bool revote MEMBER m_revote NOTIFY changed)
    Q_PROPERTY(bool shuffle MEMBER m_shuffle NOTIFY changed)
    Q_PROPERTY(bool quiz READ quiz WRITE setQuiz NOTIFY changed)
    Q_PROPERTY(int correctIndex READ correctIndex WRITE setCorrectIndex NOTIFY changed)
    Q_PROPERTY(bool timeLimit MEMBER m_timeLimit NOTIFY changed)
    Q_PROPERTY(int duration MEMBER m_duration NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(int optionsLeft READ optionsLeft NOTIFY changed)
public:
    static constexpr int kMinOptions = 2;
    static constexpr int kMaxOptions = 12;

    explicit NewPollForm(QObject *parent = nullptr);

    const QString &question() const { return m_question; }
    void setQuestion(const QString &text);
    const QStringList &options() const { return m_options; }
    Q_INVOKABLE void setOption(int index, const QString &text);
    Q_INVOKABLE void addOption();
    Q_INVOKABLE void removeOption(int index);
    bool quiz() const { return m_quiz; }
    // Turning quiz mode off drops the mark.
    void setQuiz(bool on);
    int correctIndex() const { return m_correct; }
    void setCorrectIndex(int index);
    void setShowVoters(bool on) { m_showVoters = on; }
    void setMultiple(bool on) { m_multiple = on; }
    void setAllowAdd(bool on) { m_allowAdd = on; }
    void setRevote(bool on) { m_revote = on; }
    void setShuffle(bool on) { m_shuffle = on; }
    void setTimeLimit(bool on) { m_timeLimit = on; }
    void setDuration(int minutes) { m_duration = minutes; }

    bool valid() const;
    int optionsLeft() const { return kMaxOptions - int(m_options.size()); }
    // The options' trimmed texts that are not empty, in order.
    QStringList filledOptions() const;
    // The poll to send: options "o1", "o2"... over the filled ones; none when the form is not valid.
    std::optional<model::PollData> create(qint64 nowMs) const;
    // Posts the poll to the open chat of this window's state (an AppState); false when the form is not valid.
    // The state closes the dialog once it accepts the poll.
    Q_INVOKABLE bool submit(QObject *app) const;
    // "5 мин", "1 ч", "1 дн".
    Q_INVOKABLE static QString durationLabel(int minutes);

signals:
    void changed();

private:
    QString m_question;
    QStringList m_options{QString(), QString()};
    bool m_showVoters = true;
    bool m_multiple = false;
    bool m_allowAdd = false;
    bool m_revote = true;
    bool m_shuffle = false;
    bool m_quiz = false;
    int m_correct = -1;
    bool m_timeLimit = false;
    int m_duration = 60;
};

} // namespace composer
