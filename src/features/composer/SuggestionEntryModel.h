#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}

namespace composer {

// The composer's way into the post suggestions of an open channel: a reader, who cannot post, suggests a
// post; whoever may post reviews the suggestions. Other chats show neither.
class SuggestionEntryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
public:
    enum class Mode { None, Suggest, Review };
    Q_ENUM(Mode)

    explicit SuggestionEntryModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    Mode mode() const { return m_mode; }

    // Opens the dialog of the mode for the open channel.
    Q_INVOKABLE void open();

signals:
    void appChanged();
    void modeChanged();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    Mode m_mode = Mode::None;
    QString m_chatId;
    QList<QMetaObject::Connection> m_links;
};

} // namespace composer
