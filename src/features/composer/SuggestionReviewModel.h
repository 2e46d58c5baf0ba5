#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {
class AppState;
}

namespace composer {

// The review of a channel's suggested posts: loads the list when made (nothing shown until it arrives), and
// after each decision loads it again; the old rows stay until the new list is there.
class SuggestionReviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY inputChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY inputChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY postsChanged)
    // Each: id, author ("Аноним" when the name is empty), text.
    Q_PROPERTY(QVariantList posts READ posts NOTIFY postsChanged)
public:
    explicit SuggestionReviewModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &chatId);
    bool loaded() const { return m_loaded; }
    const QVariantList &posts() const { return m_posts; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void approve(const QString &suggestionId);
    Q_INVOKABLE void reject(const QString &suggestionId);

    // The label colour on an accent fill: near-black on a light accent (luminance above 0.55), else white.
    Q_INVOKABLE static QColor labelOn(const QColor &accent);

signals:
    void inputChanged();
    void postsChanged();

private:
    QCoro::Task<> load();
    QCoro::Task<> decide(QString suggestionId, bool approve);

    QPointer<state::AppState> m_app;
    QString m_chatId;
    bool m_loaded = false;
    QVariantList m_posts;
    quint64 m_request = 0;
};

} // namespace composer
