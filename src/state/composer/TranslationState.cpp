/*
 * Switches a message between its own text and its translation, asking the backend only when no
 * translation is stored on the message. The result and its flags live on the shared message
 * object; each step refreshes the message store and emits translationChanged. An answer that
 * arrives after clearSession is dropped by comparing m_session.
 */
#include "state/composer/TranslationState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/composer/MediaPorts.h"
#include "state/stores/MessageStore.h"

#include <QLocale>
#include <QPointer>

namespace state {

TranslationState::TranslationState(StateContext &ctx, MessageStore &msgs, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_msgs(msgs)
{ }

QString TranslationState::targetLang()
{
    return l10n::resolveTargetLang(QLocale::system().name());
}

QCoro::Task<> TranslationState::toggleMessageTranslation(QString chatId, int index)
{
    const MessageList *list = m_msgs.list(chatId);
    if (!list || index < 0 || std::size_t(index) >= list->size())
        co_return;
    // The shared pointer keeps the message alive across the wait, even if the list changes
    // meanwhile; the index is not used again.
    MessagePtr message = (*list)[std::size_t(index)];
    if (!message->text || message->text->isEmpty())
        co_return;
    const auto notify = [&] {
        m_msgs.refresh(chatId, message.get());
        m_ctx.bumpMsgs();
        emit translationChanged(chatId);
    };
    if (message->translationShown) {
        message->translationShown = false;
        notify();
        co_return;
    }
    if (message->translation) {
        message->translationShown = true;
        notify();
        co_return;
    }
    message->translationFailed = false;
    message->translating = true;
    notify();
    const QString target = m_targetOverride.value_or(targetLang());
    std::optional<Translation> result;
    if (m_backend) {
        QPointer self(this);
        const quint64 session = m_session;
        auto answer = co_await m_backend->translate(*message->text, target);
        // The pointer is tested first, since m_session may only be read while the object exists.
        if (!self || session != m_session)
            co_return;
        if (answer.ok())
            result = *answer.value;
    }
    message->translating = false;
    if (!result) {
        message->translationFailed = true;
    } else if (!result->ok) {
        // The service answered but could not translate: this lowers the availability, while
        // translationFailed stays false.
        m_available = false;
        emit availabilityChanged();
    } else {
        m_available = true;
        emit availabilityChanged();
        message->translationLang = result->sourceLang;
        // A text already in the target language, such as "en" for "en", stores no translation. An
        // unknown source language is accepted.
        if (result->sourceLang.isEmpty() || result->sourceLang != target) {
            message->translation = result->text;
            message->translationShown = true;
        }
    }
    notify();
}

void TranslationState::toggle(const QString &chatId, int index)
{
    detach(toggleMessageTranslation(chatId, index));
}

void TranslationState::clearSession()
{
    ++m_session;
    // Without an answer translationOffered falls back to true.
    m_available.reset();
    emit availabilityChanged();
}

} // namespace state
