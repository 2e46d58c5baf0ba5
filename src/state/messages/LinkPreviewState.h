#pragma once

#include "models/LinkPreview.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

class StateContext;

// The link previews of the signed-in session: each address is asked of the service once, also when the
// service had none for it (that answer is kept as none, never asked again until sign-out).
class LinkPreviewState : public QObject
{
    Q_OBJECT
public:
    explicit LinkPreviewState(StateContext &ctx, QObject *parent = nullptr);

    // The stored preview or none; the first call for an address starts the service's unfurl.
    std::optional<model::LinkPreview> linkPreviewFor(const QString &url);
    bool answered(const QString &url) const { return m_previews.contains(url); }
    bool loading(const QString &url) const { return m_loading.contains(url); }

    void clearSession();

signals:
    // The service answered for `url` (the preview may be none); listeners were notified.
    void previewAnswered(const QString &url);
    // Every stored answer was dropped.
    void cleared();

private:
    QCoro::Task<> fetch(QString url);

    StateContext &m_ctx;
    QHash<QString, std::optional<model::LinkPreview>> m_previews;
    QSet<QString> m_loading;
    quint64 m_session = 0; // an answer of an earlier session is not stored
};

} // namespace state
