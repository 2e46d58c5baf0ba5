#include "widgets/FieldLimit.h"

#include "l10n/L10n.h"
#include "util/TextLimits.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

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
    holdToLimit();
}

void FieldLimit::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit limitChanged();
    emit countChanged();
    emit warnChanged();
    holdToLimit();
}

// A field that holds more than a limit it gets keeps the start that fits.
void FieldLimit::holdToLimit()
{
    if (!m_field || m_limit <= 0 || util::codePointCount(m_last) <= m_limit)
        return;
    m_last.clear();
    onText();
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

QString FieldLimit::fullNotice(int limit)
{
    return l10n::tr(QStringLiteral("Не больше %1 символов")).arg(limit);
}

void FieldLimit::showCut()
{
    setNotice(cutNotice(m_limit));
}

void FieldLimit::showFull()
{
    setNotice(fullNotice(m_limit));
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
    const auto tooLongAt = [this](const QString &text, int from, int to) {
        return util::fitInsert(fieldText(), from, to, text, m_limit).cut;
    };
    const auto tooLong = [&](const QString &text) {
        return tooLongAt(text, m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt());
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
    // The X primary selection, pasted with the middle button where the button is let go (the fields paste it
    // on the release): read once, and never handed whole to the field, which would lay out megabytes first.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection())
            return false;
        const QString primary = clipboard->text(QClipboard::Selection);
        const int at = clickPosition(mouse->position());
        if (primary.isEmpty() || !tooLongAt(primary, at, at))
            return false;
        putOverSelection(primary, at, at);
        mouse->accept();
        return true;
    }
    // An input method's commit is cut before the field takes it in.
    if (event->type() == QEvent::InputMethod) {
        auto *input = static_cast<QInputMethodEvent *>(event);
        const QString commit = input->commitString();
        if (commit.isEmpty())
            return false;
        int from = m_field->property("selectionStart").toInt();
        int to = m_field->property("selectionEnd").toInt();
        if (from == to && input->replacementLength() > 0) {
            from = m_field->property("cursorPosition").toInt() + input->replacementStart();
            to = from + input->replacementLength();
        }
        const util::FittedInsert fitted = util::fitInsert(fieldText(), from, to, commit, m_limit);
        if (!fitted.cut)
            return false;
        input->setCommitString(fitted.inserted, input->replacementStart(), input->replacementLength());
        if (fitted.inserted.isEmpty() && from == to)
            showCut(); // the field's text stays as it is
        else
            m_cutCommit = true; // said once the field has taken it in
        return false;
    }
    return false;
}

int FieldLimit::clickPosition(QPointF point) const
{
    // A TextEdit pastes where it was clicked; a TextInput at its caret, which the press put there.
    if (m_field->metaObject()->indexOfMethod("positionAt(double,double)") >= 0) {
        int at = -1;
        QMetaObject::invokeMethod(
            m_field, "positionAt", Q_RETURN_ARG(int, at), Q_ARG(double, point.x()), Q_ARG(double, point.y()));
        if (at >= 0)
            return at;
    }
    return m_field->property("cursorPosition").toInt();
}

// Anything else that left the field over the limit (typing, a text set from outside such as a draft or a
// message to edit): the part it changed is cut to what fits, the rest of the text stays as it was.
void FieldLimit::onText()
{
    if (!m_field || m_writing)
        return;
    const QString now = fieldText();
    if (m_limit > 0 && now != m_last && util::codePointCount(now) > m_limit) {
        qsizetype head = 0;
        qsizetype tail = 0;
        const qsizetype most = std::min(now.size(), m_last.size());
        while (head < most && now[head] == m_last[head])
            ++head;
        while (tail < most - head && now[now.size() - 1 - tail] == m_last[m_last.size() - 1 - tail])
            ++tail;
        // Never split a pair of surrogates at the seams.
        if (head > 0 && now[head - 1].isHighSurrogate())
            --head;
        if (tail > 0 && now[now.size() - tail].isLowSurrogate())
            --tail;
        const QString added = now.mid(head, now.size() - tail - head);
        const qsizetype replacedTo = m_last.size() - tail;
        const util::FittedInsert fitted = util::fitInsert(m_last, head, replacedTo, added, m_limit);
        QString kept = m_last.left(head) + fitted.inserted + m_last.mid(replacedTo);
        qsizetype caret = head + fitted.inserted.size();
        if (util::codePointCount(kept) > m_limit) {
            kept.truncate(util::codePointPrefix(kept, m_limit)); // what it held before was over the limit too
            caret = std::min(caret, kept.size());
        }
        m_writing = true;
        m_field->setProperty("text", kept);
        m_writing = false;
        m_field->setProperty("cursorPosition", int(caret));
        m_last = kept;
        // One key that did not fit says nothing: the counter shows the field full.
        if (added.size() - fitted.inserted.size() > 1 || m_cutCommit)
            showCut();
        m_cutCommit = false;
        emit textPut();
    } else if (m_cutCommit) {
        m_cutCommit = false;
        m_last = now;
        showCut();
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
