#pragma once

#include "state/AppState.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

namespace composer {

// What Enter and the format keys do in the composer's field.
enum class ComposerKey { None, Send, Newline, Paste, Format };
ComposerKey composerKeyAction(int key, Qt::KeyboardModifiers modifiers);

// The composer's logic: keeps its field and the state's draft equal in both directions, sends what the field
// holds at each Enter (a held Enter's repeats swallowed for a moment after a send), handles the keys, the
// format shortcuts and the input menu, and hands pasted images on to the pending files.
class ComposerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // The text field (a TextEdit) this composer keeps equal to the draft.
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY barChanged)
    Q_PROPERTY(bool barShown READ barShown NOTIFY barChanged)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY barChanged)
    Q_PROPERTY(QString barBody READ barBody NOTIFY barChanged)
    // A forward waits for this chat: its bar shows what goes and from whom.
    Q_PROPERTY(bool forwardShown READ forwardShown NOTIFY barChanged)
    Q_PROPERTY(QString forwardTitle READ forwardTitle NOTIFY barChanged)
    Q_PROPERTY(QString forwardBody READ forwardBody NOTIFY barChanged)
    // Where the user may not post: the notice shown instead of the field (empty where they may).
    Q_PROPERTY(QString postNotice READ postNotice NOTIFY postNoticeChanged)
    // The longest text the field holds: what the service takes in a message.
    Q_PROPERTY(int textLimit READ textLimit CONSTANT)
public:
    explicit ComposerModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QQuickItem *field() const { return m_field; }
    void setField(QQuickItem *field);
    bool sending() const { return m_sending; }
    static int textLimit();
    bool hasContent() const;
    bool barShown() const;
    QString barTitle() const;
    QString barBody() const;
    const QString &postNotice() const { return m_postNotice; }
    bool forwardShown() const;
    QString forwardTitle() const;
    QString forwardBody() const;

    // A key-down in the field; true when it was handled and the field must not see it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void sendNow();
    Q_INVOKABLE void cancelBar();
    Q_INVOKABLE void cancelForward();
    Q_INVOKABLE void openForwardOptions();
    // The input menu.
    Q_INVOKABLE void wrap(const QString &open, const QString &close);
    bool hasSelection() const;
    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void cutSelection();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void selectAll();
    // A clipboard image goes to the pending files; false when the clipboard holds none.
    Q_INVOKABLE bool pasteImage();
    // Where the input menu opens: {left, top, bottomGap, upward}; empty while the window has no size.
    Q_INVOKABLE QVariantMap menuPlace(double x, double y, double w, double h) const;

    static constexpr int kSendGuardMs = 1200;

signals:
    void appChanged();
    void fieldChanged();
    void sendingChanged();
    void selectionChanged();
    void barChanged();
    void postNoticeChanged();
    // The input menu's paste was cut to the limit.
    void pasteCut();
    // A format's markers did not fit under the limit and were left out.
    void formatTooLong();

private slots:
    void onFieldText();

private:
    void syncFromDraft();
    void updateNotice();
    void setSending(bool on);
    QString fieldText() const;
    void setFieldText(const QString &text, int selStart, int selEnd);

    QPointer<state::AppState> m_app;
    QPointer<QQuickItem> m_field;
    util::Links m_links;
    bool m_sending = false;
    bool m_writing = false;
    util::TimerHandle m_guard;
    QString m_postNotice;
};

} // namespace composer
