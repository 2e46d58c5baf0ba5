#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

class MediaBackend;
class MessageStore;
class StateContext;

// Message translation: fetched once per message into the user's language, then only shown or hidden. Whether the
// service's translator is there is known after its first answer.
class TranslationState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool translationOffered READ translationOffered NOTIFY availabilityChanged)
public:
    TranslationState(StateContext &ctx, MessageStore &msgs, QObject *parent = nullptr);

    void setBackend(MediaBackend *backend) { m_backend = backend; }
    // None until the first answer.
    std::optional<bool> translationAvailable() const { return m_available; }
    bool translationOffered() const { return m_available.value_or(true); }

    QCoro::Task<> toggleMessageTranslation(QString chatId, int index);
    Q_INVOKABLE void toggle(const QString &chatId, int index);

    // The system locale's language when it is one the app translates into, else "en".
    static QString targetLang();
    void setTargetLangForTesting(std::optional<QString> lang) { m_targetOverride = std::move(lang); }

    void clearSession();

signals:
    void availabilityChanged();
    void translationChanged(const QString &chatId);

private:
    StateContext &m_ctx;
    MessageStore &m_msgs;
    MediaBackend *m_backend = nullptr;
    std::optional<bool> m_available;
    std::optional<QString> m_targetOverride;
    quint64 m_session = 0;
};

} // namespace state
