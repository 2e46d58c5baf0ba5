#pragma once

#include "features/common/DroppedFiles.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

namespace chat {

// The drop rule: the pointer strictly left of the middle drops as photos; exactly the middle and the right
// half drop as files. Nothing is classified before the panel has a width.
std::optional<bool> dropAsPhotoAt(double x, double width);

// The conversation panel's own state: the file drag over it and the measured header and composer, which give
// the message list its insets.
class ChatPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(bool dropAsPhoto READ dropAsPhoto NOTIFY dragChanged)
    Q_PROPERTY(double panelWidth READ panelWidth WRITE setPanelWidth NOTIFY panelWidthChanged)
    Q_PROPERTY(double headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY insetsChanged)
    Q_PROPERTY(double composerHeight READ composerHeight WRITE setComposerHeight NOTIFY insetsChanged)
    Q_PROPERTY(double topPad READ topPad NOTIFY insetsChanged)
    Q_PROPERTY(double bottomPad READ bottomPad NOTIFY insetsChanged)
public:
    explicit ChatPanelModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool dragging() const { return m_dragging; }
    bool dropAsPhoto() const { return m_dropAsPhoto; }
    double panelWidth() const { return m_width; }
    void setPanelWidth(double width);
    // Measured heights; 58 and 76 until the first measurement.
    double headerHeight() const { return m_headerHeight.value_or(kHeaderHeight); }
    void setHeaderHeight(double height);
    double composerHeight() const { return m_composerHeight.value_or(kComposerHeight); }
    void setComposerHeight(double height);
    double topPad() const { return headerHeight() + 8; }
    double bottomPad() const { return composerHeight() + 18; }

    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragExited();
    Q_INVOKABLE void dragMoved(double x);
    // The dropped items: the first 10 files that can be read go to the pending files; false when none did.
    Q_INVOKABLE bool drop(const QList<QUrl> &urls);

    static constexpr double kHeaderHeight = 58;
    static constexpr double kComposerHeight = 76;
    static constexpr int kMaxDroppedFiles = 10;

signals:
    void appChanged();
    void dragChanged();
    void panelWidthChanged();
    void insetsChanged();

private:
    QPointer<state::AppState> m_app;
    bool m_dragging = false;
    bool m_dropAsPhoto = true;
    double m_width = 0;
    std::optional<double> m_headerHeight;
    std::optional<double> m_composerHeight;
};

} // namespace chat
