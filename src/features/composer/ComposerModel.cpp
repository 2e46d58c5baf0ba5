/*
 * Keeps the text field and the composer's draft equal and turns keys and menu actions into edits
 * and sends. Typing flows from the field to the draft through onFieldText(), and outside changes
 * flow back through syncFromDraft(); both compare first, which ends the loop. Edits made here
 * write the field first and the draft second. Sending raises a timed guard against a second send
 * of nothing, and the remaining methods describe the forward, the reply or edit bar and the
 * posting notice.
 */
#include "features/composer/ComposerModel.h"

#include "features/composer/InputFormat.h"
#include "l10n/L10n.h"
#include "state/composer/ComposerState.h"
#include "state/composer/PostingRights.h"
#include "state/messages/ReplyActions.h"
#include "state/navigation/NavigationState.h"
#include "util/Markdown.h"
#include "util/TextLimits.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QMimeData>

namespace composer {

// Tests run in order, so Ctrl+V or Meta+V is a paste before the format markers are looked at.
// Enter with any modifiers but Shift sends, so Ctrl+Enter sends and Ctrl+Shift+Enter makes a new
// line.
ComposerKey composerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return modifiers & Qt::ShiftModifier ? ComposerKey::Newline : ComposerKey::Send;
    if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return ComposerKey::Paste;
    if (formatMarker(key, modifiers))
        return ComposerKey::Format;
    return ComposerKey::None;
}

ComposerModel::ComposerModel(QObject *parent)
    : QObject(parent)
{ }

int ComposerModel::textLimit()
{
    return util::limits::kMessage;
}

void ComposerModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        state::ComposerState *composer = m_app->composer();
        // The field is synced before barChanged goes out, so listeners find field and draft in
        // step. The bar needs the signal because it shows the draft while a message is edited.
        m_links << connect(composer, &state::ComposerState::draftTextChanged, this, [this] {
            syncFromDraft();
            emit barChanged();
        });
        // The trimmed text follows the text's own notification.
        m_links << connect(composer, &state::ComposerState::draftTrimmedChanged, this, &ComposerModel::barChanged);
        m_links << connect(composer, &state::ComposerState::editingChanged, this, &ComposerModel::barChanged);
        m_links << connect(composer, &state::ComposerState::replyChanged, this, &ComposerModel::barChanged);
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &ComposerModel::barChanged);
        m_links << connect(m_app->forward(), &state::ForwardState::forwardChanged, this, &ComposerModel::barChanged);
        // The right to post follows the open chat, its record and its administration state as they arrive.
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &ComposerModel::updateNotice);
        m_links << connect(m_app->nav(), &state::NavigationState::peopleChanged, this, &ComposerModel::updateNotice);
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &ComposerModel::updateNotice);
    }
    emit appChanged();
    emit barChanged();
    updateNotice();
    syncFromDraft();
}

void ComposerModel::updateNotice()
{
    // Without a state or an open chat there is no notice, so the text left from the last chat is
    // cleared.
    const QString notice = m_app && !m_app->nav()->active().isEmpty() ? m_app->posting()->noticeHere() : QString();
    if (notice == m_postNotice)
        return;
    m_postNotice = notice;
    emit postNoticeChanged();
}

void ComposerModel::setField(QQuickItem *field)
{
    if (m_field == field)
        return;
    // Cuts every link from the old field to this model, or its text would still reach
    // onFieldText() after the change.
    if (m_field)
        disconnect(m_field, nullptr, this, nullptr);
    m_field = field;
    if (m_field) {
        // The signal is connected by name because QQuickItem itself declares no textChanged; the
        // field needs that signal, a text property and a select method.
        connect(m_field, SIGNAL(textChanged()), this, SLOT(onFieldText()));
        // The menu rows that need a selection follow it.
        if (m_field->metaObject()->indexOfSignal("selectedTextChanged()") >= 0)
            connect(m_field, SIGNAL(selectedTextChanged()), this, SIGNAL(selectionChanged()));
    }
    emit fieldChanged();
    emit selectionChanged();
    // With a state set, the draft wins over whatever text the new field already holds.
    syncFromDraft();
}

QString ComposerModel::fieldText() const
{
    return m_field ? m_field->property("text").toString() : QString();
}

void ComposerModel::setFieldText(const QString &text, int selStart, int selEnd)
{
    if (!m_field)
        return;
    // Setting the property emits textChanged at once. The flag makes onFieldText() ignore it, so a
    // write from here doesn't come back as typing.
    m_writing = true;
    if (fieldText() != text)
        m_field->setProperty("text", text);
    m_writing = false;
    // Selected after the text is set, because the offsets refer to the new text. Equal offsets
    // just place the caret.
    QMetaObject::invokeMethod(m_field, "select", Q_ARG(int, selStart), Q_ARG(int, selEnd));
    // The field's limit cut what was set (a draft or a message to edit over it): the draft is what it holds.
    if (m_app && fieldText() != text && fieldText() != m_app->composer()->draftText())
        m_app->composer()->setDraft(fieldText());
}

// The draft changed elsewhere (another chat, an edit, a send): the field follows it, caret at the end.
void ComposerModel::syncFromDraft()
{
    if (!m_app || !m_field)
        return;
    const QString &draft = m_app->composer()->draftText();
    // This also protects the caret: a typed character changes the draft and leads back here, and
    // rewriting the field would throw the caret to the end.
    if (fieldText() == draft)
        return;
    setFieldText(draft, int(draft.size()), int(draft.size()));
}

void ComposerModel::onFieldText()
{
    if (!m_app || m_writing)
        return;
    // Only what differs goes back, so the draft's own notification finds the field equal and stops there.
    const QString text = fieldText();
    if (text != m_app->composer()->draftText())
        m_app->composer()->setDraft(text);
}

void ComposerModel::setSending(bool on)
{
    if (m_sending != on) {
        m_sending = on;
        emit sendingChanged();
    }
}

bool ComposerModel::handleKey(int key, int modifiers, bool autoRepeat)
{
    const auto mods = Qt::KeyboardModifiers(modifiers);
    switch (composerKeyAction(key, mods)) {
    case ComposerKey::Send:
        // A held Enter repeats; while the guard is up its repeats are swallowed instead of adding blank lines.
        if (autoRepeat)
            return m_sending;
        sendNow();
        return true;
    case ComposerKey::Paste:
        // A held key would otherwise add the same picture again with each repeat.
        if (!autoRepeat)
            pasteImage();
        return false; // the field pastes the text itself
    case ComposerKey::Format: {
        // Repeats are swallowed, or a held shortcut would run wrap() over and over.
        if (autoRepeat)
            return true;
        // The marker is present here, since composerKeyAction() answers Format just when
        // formatMarker() gives one for the same key and modifiers.
        const QString marker = *formatMarker(key, mods);
        wrap(marker, marker);
        return true;
    }
    case ComposerKey::Newline:
    case ComposerKey::None:
        return false;
    }
    return false;
}

void ComposerModel::sendNow()
{
    if (!m_app)
        return;
    // Inside the guard only what was typed since goes, as a message of its own: the field was emptied at the
    // last send. Whatever it holds now is the user's, the same words again included.
    if (m_sending && fieldText().trimmed().isEmpty())
        return;
    // The timer of an earlier send would otherwise fire during this one and lower the guard too
    // soon.
    m_guard.cancel();
    setSending(true);
    // Words the input method still holds as preedit belong to this send; once the field is emptied it is told
    // to forget them, so it has nothing left to commit into the empty field.
    QInputMethod *im = QGuiApplication::inputMethod();
    // Read before sending, as the input method may be serving another item; its text is committed
    // and reset just when this field has the focus.
    const bool fieldFocused = m_field && m_field->hasActiveFocus();
    if (fieldFocused)
        im->commit();
    state::ComposerState *composer = m_app->composer();
    // The commit may have changed the field, and send() works from the draft, so the draft is
    // brought level first.
    if (fieldText() != composer->draftText())
        composer->setDraft(fieldText());
    composer->send();
    // An empty draft with no pending forward and no open edit counts as a finished send. In any
    // other case the text stays and the guard drops at once, so the next Enter can try again.
    if (composer->draftTrimmed().isEmpty() && !m_app->forward()->pending() && !composer->editing()) {
        setFieldText({}, 0, 0);
        if (fieldFocused)
            im->reset();
        // The callback runs later and may outlive the model, so it goes through a guarded pointer.
        QPointer<ComposerModel> self = this;
        m_guard = m_app->clock().after(kSendGuardMs, this, [self] {
            if (!self)
                return;
            // Text typed meanwhile stays; anything the field holds that never reached the draft goes there now.
            if (self->m_app && self->fieldText() != self->m_app->composer()->draftText())
                self->m_app->composer()->setDraft(self->fieldText());
            self->setSending(false);
        });
    } else {
        setSending(false);
    }
}

bool ComposerModel::hasContent() const
{
    // A forward waiting in this chat counts as content by itself, so it can be sent without any
    // text.
    return m_app && (!m_app->composer()->draftTrimmed().isEmpty() || m_app->forward()->forwardHere());
}

bool ComposerModel::forwardShown() const
{
    return m_app && m_app->forward()->forwardHere();
}

QString ComposerModel::forwardTitle() const
{
    if (!m_app)
        return {};
    const state::ForwardState *forward = m_app->forward();
    if (forward->hideSender())
        return l10n::tr(QStringLiteral("Переслать сообщение"));
    return l10n::tr(QStringLiteral("Переслать")) + QStringLiteral(": ") + forward->fromName();
}

QString ComposerModel::forwardBody() const
{
    return m_app ? m_app->forward()->forwardPreview() : QString();
}

void ComposerModel::cancelForward()
{
    if (m_app)
        m_app->forward()->cancelForward();
}

void ComposerModel::openForwardOptions()
{
    if (m_app)
        m_app->forward()->openForwardOptions();
}

bool ComposerModel::barShown() const
{
    return m_app && (m_app->composer()->editingMessage() || m_app->composer()->replyTo());
}

QString ComposerModel::barTitle() const
{
    if (!m_app)
        return {};
    // Editing is tested before the reply here, in barBody() and in cancelBar(), so with both set
    // the bar is about the edit.
    if (m_app->composer()->editingMessage())
        return l10n::tr(QStringLiteral("Изменение сообщения"));
    return m_app->composer()->replyTo()
        ? l10n::tr(QStringLiteral("Ответ")) + QStringLiteral(": ") + m_app->replies()->replyBarName()
        : QString();
}

QString ComposerModel::barBody() const
{
    if (!m_app)
        return {};
    // The preview shows the draft as it is being edited, not the message's earlier text.
    if (m_app->composer()->editingMessage())
        return util::plainPreview(m_app->composer()->draftText());
    const auto reply = m_app->composer()->replyTo();
    return reply ? util::plainPreview(reply->text) : QString();
}

void ComposerModel::cancelBar()
{
    if (!m_app)
        return;
    state::ComposerState *composer = m_app->composer();
    // While editing, the draft holds the message's text, so it goes with the edit. Cancelling a
    // plain reply keeps what was typed.
    if (composer->editingMessage()) {
        composer->setEditing(std::nullopt);
        composer->setDraft(QString());
    }
    composer->setReplyTo(std::nullopt);
}

void ComposerModel::wrap(const QString &open, const QString &close)
{
    if (!m_field || !m_app)
        return;
    const FieldText now{
        fieldText(), m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt()};
    const FieldText next = wrapSelection(now, open, close);
    // Markers that would take the text over the limit are not put in: cutting would change what was typed.
    const int count = util::codePointCount(next.text);
    // The second test lets a change through that doesn't lengthen the text. With a text 6 over the
    // limit, going down to 2 over is accepted, while going up to 10 over is refused.
    if (count > textLimit() && count > util::codePointCount(now.text)) {
        emit formatTooLong();
        return;
    }
    // The field comes first: setFieldText() hides its change from onFieldText(), and the draft's
    // notification then finds equal text and leaves the new selection alone. Setting the draft
    // first would put the caret at the end.
    setFieldText(next.text, next.selStart, next.selEnd);
    m_app->composer()->setDraft(next.text);
}

bool ComposerModel::hasSelection() const
{
    // Equal offsets mean a bare caret; without a field there is no selection.
    return m_field && m_field->property("selectionStart").toInt() != m_field->property("selectionEnd").toInt();
}

void ComposerModel::copySelection()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(m_field->property("selectedText").toString());
}

void ComposerModel::cutSelection()
{
    if (!hasSelection() || !m_app)
        return;
    // Copied before the removal, since it reads the selected text from the field.
    copySelection();
    const int s = m_field->property("selectionStart").toInt();
    const int e = m_field->property("selectionEnd").toInt();
    QString text = fieldText();
    text.remove(s, e - s);
    // Cutting 5 to 11 out of "hello world" leaves "hello" with the caret at 5, where the selection
    // began.
    setFieldText(text, s, s);
    m_app->composer()->setDraft(text);
}

void ComposerModel::paste()
{
    const QString clip = QGuiApplication::clipboard()->text();
    if (clip.isEmpty() || !m_field || !m_app)
        return;
    QString text = fieldText();
    int s = m_field->property("selectionStart").toInt();
    int e = m_field->property("selectionEnd").toInt();
    // Offsets outside the text fall back to its end, so the clipboard is appended instead of
    // replacing a wrong range.
    if (s < 0 || e < 0 || s > text.size() || e > text.size())
        s = e = int(text.size());
    const util::FittedInsert fitted = util::fitInsert(text, s, e, clip, textLimit());
    text.replace(s, e - s, fitted.inserted);
    // The caret lands behind what was really inserted: replacing 2 to 5 with four characters puts
    // it at 6, and if the limit cut them to three, at 5.
    const int caret = s + int(fitted.inserted.size());
    setFieldText(text, caret, caret);
    m_app->composer()->setDraft(text);
    // Emitted last, when field and draft already hold the shortened text.
    if (fitted.cut)
        emit pasteCut();
}

void ComposerModel::selectAll()
{
    if (m_field)
        QMetaObject::invokeMethod(m_field, "selectAll");
}

bool ComposerModel::pasteImage()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!m_app || !mime || !mime->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image is caught before the encoder is called, and a failed or empty encoding adds no
    // file.
    if (image.isNull() || !image.save(&buffer, "PNG") || png.isEmpty())
        return false;
    model::MediaFile file;
    file.name = l10n::tr(QStringLiteral("Вставленное изображение")) + QStringLiteral(".png");
    file.size = png.size();
    file.isImage = true;
    file.mime = QStringLiteral("image/png");
    file.bytes = png;
    file.kind = QStringLiteral("photo");
    m_app->composer()->addPendingFiles({file}, false);
    return true;
}

QVariantMap ComposerModel::menuPlace(double x, double y, double w, double h) const
{
    const auto place = placeInputMenu(x, y, w, h);
    // An empty map tells the caller that no place was found for the menu.
    if (!place)
        return {};
    return {{QStringLiteral("left"), place->left}, {QStringLiteral("top"), place->top},
        {QStringLiteral("bottomGap"), place->bottomGap}, {QStringLiteral("upward"), place->upward}};
}

} // namespace composer
