#pragma once

#include "util/Clock.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQmlIntegration>

namespace auth {

// The placeholder of a glass field that types itself out letter by letter, rests, erases itself and starts
// again; while the input has the focus it only idles. One loop per field, on the field's clock.
class HintTypewriter : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY hintChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(QString shownHint READ shownHint NOTIFY shownHintChanged)
public:
    static constexpr int kStartMs = 400;
    static constexpr int kFocusedIdleMs = 200;
    static constexpr int kTypeMs = 65;
    static constexpr int kRestMs = 2000;
    static constexpr int kEraseMs = 35;
    static constexpr int kPauseMs = 800;

    explicit HintTypewriter(QObject *parent = nullptr);

    QString hint() const { return m_hint; }
    // A different hint starts over from nothing, in the loop already running.
    void setHint(const QString &hint);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    QString shownHint() const { return m_hint.left(m_typed); }

    // Starts the loop on this clock (tests, or the sign-in session's clock once the view is built).
    void start(util::Clock *clock);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void hintChanged();
    void focusedChanged();
    void shownHintChanged();

private:
    void after(int ms, void (HintTypewriter::*next)());
    void loop();
    void typeOne();
    void eraseOne();
    void rested();
    void paused();
    void setTyped(int typed);

    util::Clock *m_clock = nullptr;
    QString m_hint;
    int m_typed = 0;
    bool m_typing = true;
    bool m_focused = false;
};

} // namespace auth
