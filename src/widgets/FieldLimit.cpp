#include "widgets/FieldLimit.h"

#include "l10n/L10n.h"
#include "util/TextLimits.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace widgets {

FieldLimit::FieldLimit(QObject *parent)
    : QObject(parent)
{ }

void FieldLimit::setField(QQuickItem *field)
{
    if (m_field == field)
        return;
    if (m_field) {
        m_field->removeEventFilter(this);
        disconnect(m_field, nullptr, this, nullptr);
    }
    m_field = field;
    if (m_field) {
        m_field->installEventFilter(this);
        connect(m_field, SIGNAL(textChanged()), this, SLOT(onText()));
    }
    m_last = fieldText();
    m_count = util::codePointCount(m_last);
    emit fieldChanged();
    emit countChanged();
    emit warnChanged();
}

void FieldLimit::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit limitChanged();
    emit countChanged();
    emit warnChanged();
}

bool FieldLimit::nearLimit() const
{
    return m_limit > 0 && m_count >= m_limit - std::max(m_limit / 10, 3);
}

QString FieldLimit::counterText() const
{
    return QString::number(m_count) + QStringLiteral(" / ") + QString::number(m_limit);
}

QString FieldLimit::cutNotice(int limit)
{
    return l10n::tr(QStringLiteral("Текст обрезан до %1 символов")).arg(limit);
}

void FieldLimit::showCut()
{
    setNotice(cutNotice(m_limit));
}

void FieldLimit::setNotice(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
    emit warnChanged();
}

QString FieldLimit::fieldText() const
{
    return m_field ? m_field->property("text").toString() : QString();
}

void FieldLimit::putOverSelection(const QString &text, qsizetype from, qsizetype to)
{
    const QString now = fieldText();
    const util::FittedInsert fitted = util::fitInsert(now, from, to, text, m_limit > 0 ? m_limit : INT_MAX);
    from = std::clamp<qsizetype>(from, 0, now.size());
    to = std::clamp<qsizetype>(to, from, now.size());
    m_writing = true;
    if (to > from)
        QMetaObject::invokeMethod(m_field, "remove", Q_ARG(int, int(from)), Q_ARG(int, int(to)));
    if (!fitted.inserted.isEmpty())
        QMetaObject::invokeMethod(m_field, "insert", Q_ARG(int, int(from)), Q_ARG(QString, fitted.inserted));
    m_writing = false;
    m_field->setProperty("cursorPosition", int(from + fitted.inserted.size()));
    onText();
    if (fitted.cut)
        showCut();
    emit textPut();
}

void FieldLimit::insert(const QString &text)
{
    if (!m_field)
        return;
    putOverSelection(text, m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt());
}

bool FieldLimit::paste()
{
    const QString clip = QGuiApplication::clipboard()->text();
    if (clip.isEmpty() || !m_field)
        return false;
    insert(clip);
    return true;
}

bool FieldLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || m_limit <= 0 || m_field->property("readOnly").toBool())
        return false;
    // Only a paste that does not fit is taken over: one that fits goes the field's own way.
    const auto tooLong = [this](const QString &text) {
        const QString now = fieldText();
        const int from = m_field->property("selectionStart").toInt();
        const int to = m_field->property("selectionEnd").toInt();
        return util::fitInsert(now, from, to, text, m_limit).cut;
    };
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->matches(QKeySequence::Paste))
            return false;
        const QString clip = QGuiApplication::clipboard()->text();
        if (clip.isEmpty() || !tooLong(clip))
            return false;
        insert(clip);
        key->accept();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *mime = drop->mimeData();
        if (!mime || !mime->hasText() || !tooLong(mime->text()))
            return false;
        insert(mime->text());
        drop->acceptProposedAction();
        return true;
    }
    return false;
}

// Anything else that made the text longer than the limit (typing, an input method): the part it added is cut
// to what fits, the rest of the text stays as it was. A text that replaced the whole field was set from outside
// (a draft, a message to edit) and stays as it is.
void FieldLimit::onText()
{
    if (!m_field || m_writing)
        return;
    const QString now = fieldText();
    const int count = util::codePointCount(now);
    qsizetype head = 0;
    qsizetype tail = 0;
    if (m_limit > 0 && count > m_limit && count > util::codePointCount(m_last)) {
        const qsizetype most = std::min(now.size(), m_last.size());
        while (head < most && now[head] == m_last[head])
            ++head;
        while (tail < most - head && now[now.size() - 1 - tail] == m_last[m_last.size() - 1 - tail])
            ++tail;
    }
    if (head + tail > 0) {
        // Never split a pair of surrogates at the seams.
        if (head > 0 && now[head - 1].isHighSurrogate())
            --head;
        if (tail > 0 && now[now.size() - tail].isLowSurrogate())
            --tail;
        const QString added = now.mid(head, now.size() - tail - head);
        const qsizetype replacedTo = m_last.size() - tail;
        const util::FittedInsert fitted = util::fitInsert(m_last, head, replacedTo, added, m_limit);
        const QString kept = m_last.left(head) + fitted.inserted + m_last.mid(replacedTo);
        m_writing = true;
        m_field->setProperty("text", kept);
        m_writing = false;
        m_field->setProperty("cursorPosition", int(head + fitted.inserted.size()));
        m_last = kept;
        if (added.size() - fitted.inserted.size() > 1)
            showCut();
        emit textPut();
    } else {
        if (!m_notice.isEmpty() && now != m_last)
            setNotice({});
        m_last = now;
    }
    const int shown = util::codePointCount(m_last);
    if (shown != m_count) {
        m_count = shown;
        emit countChanged();
        emit warnChanged();
    }
}

int TextLimits::message()
{
    return util::limits::kMessage;
}

int TextLimits::name()
{
    return util::limits::kName;
}

int TextLimits::username()
{
    return util::limits::kUsername;
}

int TextLimits::description()
{
    return util::limits::kDescription;
}

} // namespace widgets
