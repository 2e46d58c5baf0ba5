#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace widgets {

// Keeps a text field (a TextEdit or TextInput) at the length the service takes, whatever puts the text in: a
// paste by key, menu, drop or middle click (the X primary selection), an input method's commit and a text set
// from outside are cut to what fits and say so, typing past the limit adds nothing, and a counter shows near
// the limit. Characters are counted as the service counts them.
class FieldLimit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Near the limit: the counter is to be shown.
    Q_PROPERTY(bool nearLimit READ nearLimit NOTIFY countChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY countChanged)
    // The counter or the notice is drawn in the warning colour: the field is full or a paste was cut.
    Q_PROPERTY(bool warn READ warn NOTIFY warnChanged)
    // Set when the last paste or drop was cut; goes with the next edit.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    explicit FieldLimit(QObject *parent = nullptr);

    QQuickItem *field() const { return m_field; }
    void setField(QQuickItem *field);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    int count() const { return m_count; }
    bool nearLimit() const;
    QString counterText() const;
    bool warn() const { return !m_notice.isEmpty() || (m_limit > 0 && m_count >= m_limit); }
    const QString &notice() const { return m_notice; }

    // The clipboard's text put over the selection, cut to what fits; false when the clipboard holds no text.
    Q_INVOKABLE bool paste();
    // A text put over the selection, cut to what fits.
    Q_INVOKABLE void insert(const QString &text);
    // A paste cut elsewhere (by the field's own model): the notice shows.
    Q_INVOKABLE void showCut();
    // A change refused by the field's own model because it would not fit (formatting a full field).
    Q_INVOKABLE void showFull();

    // The notice of a cut paste.
    static QString cutNotice(int limit);
    // The notice of a change that did not fit.
    static QString fullNotice(int limit);

signals:
    void fieldChanged();
    void limitChanged();
    void countChanged();
    void noticeChanged();
    void warnChanged();
    // The limit changed the field's text itself (a cut paste or drop, a cut edit), which a TextInput does not
    // report as its own edit.
    void textPut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onText();

private:
    QString fieldText() const;
    void holdToLimit();
    // Where a middle click at the point (the field's own coordinates) pastes.
    int clickPosition(QPointF point) const;
    void putOverSelection(const QString &text, qsizetype from, qsizetype to);
    void setNotice(const QString &notice);

    QPointer<QQuickItem> m_field;
    int m_limit = 0;
    int m_count = 0;
    QString m_last; // the text after the last edit that was let through
    QString m_notice;
    bool m_writing = false;
    bool m_cutCommit = false; // an input method's commit was cut on its way in
};

// The limits of the fields, for the views.
class TextLimits : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int message READ message CONSTANT)
    Q_PROPERTY(int name READ name CONSTANT)
    Q_PROPERTY(int username READ username CONSTANT)
    Q_PROPERTY(int description READ description CONSTANT)
public:
    using QObject::QObject;
    static int message();
    static int name();
    static int username();
    static int description();
};

} // namespace widgets
