/*
 * Holds the draft of a new poll while it is edited and turns it into a model::PollData. Setters
 * keep the option count within its limits and the correct answer tied to its option; valid()
 * decides whether the form can be sent. submit() goes through create(), which checks valid()
 * itself, so callers need no check beforehand.
 */
#include "features/composer/NewPollForm.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"

namespace composer {

NewPollForm::NewPollForm(QObject *parent)
    : QObject(parent)
{ }

void NewPollForm::setQuestion(const QString &text)
{
    if (m_question == text)
        return;
    m_question = text;
    emit changed();
}

void NewPollForm::setOption(int index, const QString &text)
{
    if (index < 0 || index >= m_options.size() || m_options[index] == text)
        return;
    m_options[index] = text;
    emit changed();
}

void NewPollForm::addOption()
{
    if (m_options.size() >= kMaxOptions)
        return;
    m_options.push_back(QString());
    emit changed();
}

void NewPollForm::removeOption(int index)
{
    if (m_options.size() <= kMinOptions || index < 0 || index >= m_options.size())
        return;
    m_options.removeAt(index);
    // The correct answer is an index into m_options, so it must follow the removal. With 2 marked,
    // removing option 0 makes it 1, removing option 2 leaves none marked, and removing option 3
    // changes nothing.
    if (index == m_correct)
        m_correct = -1;
    else if (index < m_correct)
        --m_correct;
    emit changed();
}

void NewPollForm::setQuiz(bool on)
{
    m_quiz = on;
    if (!on)
        m_correct = -1;
    emit changed();
}

void NewPollForm::setCorrectIndex(int index)
{
    // Stored without a range check; valid() does that before a quiz can be created.
    m_correct = index;
    emit changed();
}

QStringList NewPollForm::filledOptions() const
{
    QStringList filled;
    for (const QString &option : m_options) {
        const QString trimmed = option.trimmed();
        if (!trimmed.isEmpty())
            filled.push_back(trimmed);
    }
    return filled;
}

bool NewPollForm::valid() const
{
    if (m_question.trimmed().isEmpty() || filledOptions().size() < kMinOptions)
        return false;
    if (!m_quiz)
        return true;
    // The index counts blank options too, so it is checked against m_options, not the filled list,
    // and must point at an option with text.
    return m_correct >= 0 && m_correct < m_options.size() && !m_options[m_correct].trimmed().isEmpty();
}

std::optional<model::PollData> NewPollForm::create(qint64 nowMs) const
{
    if (!valid())
        return std::nullopt;
    model::PollData poll;
    poll.question = m_question.trimmed();
    int number = 0;
    for (int i = 0; i < m_options.size(); ++i) {
        const QString text = m_options[i].trimmed();
        if (text.isEmpty())
            continue;
        model::PollOption option;
        // Ids number only the filled options. For "Yes", "", "No" with index 2 correct, the ids
        // are o1 and o2 and correctId is o2.
        option.id = QStringLiteral("o") + QString::number(++number);
        option.text = text;
        if (m_quiz && i == m_correct)
            poll.correctId = option.id;
        poll.options.push_back(option);
    }
    poll.showWhoVoted = m_showVoters;
    // Several answers, added options and revoting are dropped for a quiz even if their switches
    // are still on.
    poll.multiple = !m_quiz && m_multiple;
    poll.allowAdd = !m_quiz && m_allowAdd;
    poll.allowRevote = !m_quiz && m_revote;
    poll.quiz = m_quiz;
    poll.shuffle = m_shuffle;
    // The duration is in minutes and widened before multiplying, as an int would overflow above
    // 35791 minutes. Five minutes adds 300000 ms; 0 means no closing time.
    poll.closesAt = m_timeLimit ? nowMs + qint64(m_duration) * 60000 : 0;
    return poll;
}

QString NewPollForm::durationLabel(int minutes)
{
    // Whole units only, rounded down: 59 stays in minutes, 90 shows 1 hour and 1440 shows 1 day.
    if (minutes < 60)
        return QString::number(minutes) + u' ' + l10n::tr(QStringLiteral("мин"));
    if (minutes > 1439)
        return QString::number(minutes / 1440) + u' ' + l10n::tr(QStringLiteral("дн"));
    return QString::number(minutes / 60) + u' ' + l10n::tr(QStringLiteral("ч"));
}

bool NewPollForm::submit(QObject *app) const
{
    auto *state = qobject_cast<state::AppState *>(app);
    if (!state)
        return false;
    auto poll = create(state->clock().nowMs());
    if (!poll)
        return false;
    // The send is detached, so true means the poll was handed over, not that it arrived.
    state::detach(state->media()->polls()->sendPoll(std::move(*poll)));
    return true;
}

} // namespace composer
