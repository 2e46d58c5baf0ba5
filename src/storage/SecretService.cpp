/*
 * Stores, reads and deletes texts in the desktop keyring through the Secret Service on D-Bus. The
 * public methods hand a shared Link to the static coroutines readWith(), writeWith() and
 * removeWith(), which build messages with small helpers, send them through callBus() and turn
 * error replies into a SecretOutcome. Reads and removals start with a search, writes with the
 * default collection; locked objects pass through unlock(), and prompts the service asks for
 * through runPrompt(). Secret values travel inside a session, opened shortly before the value is
 * sent or fetched and closed right after the answer.
 */
#include "storage/SecretService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace storage::secretwire {

// The (oayays) secret of the Secret Service: session, parameters, value, content type.
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields is the wire format and must stay the same in the reading operator.
// parameters and value share a type, so swapping them would still compile and put the bytes in the
// wrong place.
QDBusArgument &operator<<(QDBusArgument &arg, const Secret &secret)
{
    arg.beginStructure();
    arg << secret.session << secret.parameters << secret.value << secret.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, Secret &secret)
{
    arg.beginStructure();
    arg >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    arg.endStructure();
    return arg;
}

using Attributes = QMap<QString, QString>;

// Watches one prompt's Completed signal while it lives; made before the prompt is shown, so an
// answer that comes at once is not missed.
class PromptWatch : public QObject
{
    Q_OBJECT
public:
    PromptWatch(QDBusConnection bus, QString path)
        : m_bus(std::move(bus))
        , m_path(std::move(path))
    {
        // The slot's parameters follow the signal's wire types, a boolean and a variant. When the
        // subscription fails, watching stays false and runPrompt() gives up instead of waiting for
        // a signal that cannot come.
        watching = m_bus.connect(kBus, m_path, kIface, kSignal, this, SLOT(onCompleted(bool, QDBusVariant)));
    }
    ~PromptWatch() override
    {
        if (watching)
            m_bus.disconnect(kBus, m_path, kIface, kSignal, this, SLOT(onCompleted(bool, QDBusVariant)));
    }

    bool watching = false;
    bool done = false;
    bool dismissed = false;

public Q_SLOTS:
    void onCompleted(bool wasDismissed, const QDBusVariant &)
    {
        // Both flags are set before completed() goes out, because runPrompt() reads them right
        // after it wakes, and also when the answer came before it began to wait.
        done = true;
        dismissed = wasDismissed;
        Q_EMIT completed();
    }

Q_SIGNALS:
    void completed();

private:
    static inline const QString kBus = QStringLiteral("org.freedesktop.secrets");
    static inline const QString kIface = QStringLiteral("org.freedesktop.Secret.Prompt");
    static inline const QString kSignal = QStringLiteral("Completed");
    QDBusConnection m_bus;
    QString m_path;
};

} // namespace storage::secretwire

// Has to stand at global scope and ahead of the first QVariant::fromValue() with a Secret.
Q_DECLARE_METATYPE(storage::secretwire::Secret)

namespace storage {

using namespace secretwire;

namespace {

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceIface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionIface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemIface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptIface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSessionIface = QStringLiteral("org.freedesktop.Secret.Session");
// D-Bus has no null object path, so the service answers with the root path where no prompt is
// needed, and also where an alias names no collection.
const QString kNoPrompt = QStringLiteral("/");

// QtDBus can marshal Secret and Attributes only after this registration, so the constructor runs
// it before a call can be made. The static local makes it happen once per process, however many
// services are created.
void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    (void)once;
}

SecretOutcome failure(QString error)
{
    // Bus errors may span lines; the error text of an outcome stays on one.
    error.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return SecretOutcome{SecretOutcome::Kind::Failed, {}, std::move(error)};
}

SecretOutcome success(QString text = {})
{
    return SecretOutcome{SecretOutcome::Kind::Ok, std::move(text), {}};
}

SecretOutcome failureOf(const QDBusMessage &reply)
{
    return failure(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
}

bool isError(const QDBusMessage &reply)
{
    // Anything but a proper reply counts as an error, including an invalid message, so callers may
    // read arguments once this returns false.
    return reply.type() != QDBusMessage::ReplyMessage;
}

QDBusMessage method(const QString &path, const QString &iface, const QString &name, const QVariantList &args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, iface, name);
    message.setArguments(args);
    return message;
}

// The calls, built outside the coroutines (g++ 12 mishandles initializer lists in an awaited
// expression).
QDBusMessage promptCall(const QDBusObjectPath &prompt, const QString &name)
{
    QVariantList args;
    // Prompt takes a window id and Dismiss takes nothing; an argument too many would not match the
    // method's signature.
    if (name == QLatin1String("Prompt"))
        args.push_back(QString()); // no parent window id
    return method(prompt.path(), kPromptIface, name, args);
}

QDBusMessage unlockCall(const QList<QDBusObjectPath> &objects)
{
    return method(kServicePath, kServiceIface, QStringLiteral("Unlock"), {QVariant::fromValue(objects)});
}

QDBusMessage readAliasCall()
{
    return method(kServicePath, kServiceIface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
}

QDBusMessage lockedCall(const QDBusObjectPath &collection)
{
    return method(collection.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {kCollectionIface, QStringLiteral("Locked")});
}

QDBusMessage openSessionCall()
{
    // With the plain algorithm there is no key exchange: the value field of a Secret holds the
    // text's own UTF-8 bytes, and parameters stays empty. The second argument must be wrapped as a
    // variant to fit the method's signature.
    return method(kServicePath, kServiceIface, QStringLiteral("OpenSession"),
        {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
}

// These three pairs are the identity of an entry. Searching and creating both use them, so a
// change here would leave entries stored earlier out of reach.
Attributes attributesOf(const QString &key, const QString &service)
{
    return Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service},
        {QStringLiteral("type"), QStringLiteral("plaintext")}};
}

QDBusMessage searchCall(const QString &key, const QString &service)
{
    return method(
        kServicePath, kServiceIface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributesOf(key, service))});
}

QDBusMessage getSecretCall(const QDBusObjectPath &item, const QDBusObjectPath &session)
{
    return method(item.path(), kItemIface, QStringLiteral("GetSecret"), {QVariant::fromValue(session)});
}

QDBusMessage createItemCall(const QDBusObjectPath &collection, const QString &key, const QString &service,
    const QDBusObjectPath &session, const QString &value)
{
    Attributes attributes = attributesOf(key, service);
    // Added only when creating. The search does not ask for it, so an entry with the same three
    // attributes is found with or without the schema.
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), service);
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes));
    const Secret secret{session, {}, value.toUtf8(), QStringLiteral("text/plain")};
    // The final true asks the service to replace an item with the same attributes, so writing a
    // key twice keeps one entry instead of two.
    return method(collection.path(), kCollectionIface, QStringLiteral("CreateItem"),
        {properties, QVariant::fromValue(secret), true});
}

QDBusMessage deleteCall(const QDBusObjectPath &item)
{
    return method(item.path(), kItemIface, QStringLiteral("Delete"));
}

SecretOutcome notFound()
{
    return SecretOutcome{SecretOutcome::Kind::NotFound, {}, {}};
}

// Bus and message are taken by value, so the suspended coroutine owns what it needs. A timeout
// comes back as an error message like other failures, which leaves isError() as the one check for
// callers. The wait is skipped when the call has already finished.
QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QDBusMessage message, int timeoutMs)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, timeoutMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

QList<QDBusObjectPath> pathsAt(const QDBusMessage &reply, int index)
{
    const QVariantList args = reply.arguments();
    // A reply with too few arguments yields no paths here and the root path in pathAt(), so
    // callers treat it like an answer that names nothing.
    if (index >= args.size())
        return {};
    return qdbus_cast<QList<QDBusObjectPath>>(args.at(index));
}

QDBusObjectPath pathAt(const QDBusMessage &reply, int index)
{
    const QVariantList args = reply.arguments();
    if (index >= args.size())
        return QDBusObjectPath(kNoPrompt);
    return qdbus_cast<QDBusObjectPath>(args.at(index));
}

int clampMs(std::chrono::milliseconds ms)
{
    // Zero or a negative duration becomes 1 ms, since QtDBus takes -1 as its default timeout. At
    // the other end, 30 days are 2592000000 ms, more than an int holds, and become 2147483647.
    return int(std::clamp<std::chrono::milliseconds::rep>(ms.count(), 1, std::numeric_limits<int>::max()));
}

} // namespace

SecretService::SecretService(
    QString service, std::chrono::milliseconds callTimeout, std::chrono::milliseconds promptLimit, QDBusConnection bus)
    : m_link(std::make_shared<const Link>(Link{std::move(service), clampMs(callTimeout), promptLimit, std::move(bus)}))
{
    registerTypes();
}

// The calls run on a copy of the link: an answer that comes after this object has gone finds what it needs.
QCoro::Task<SecretOutcome> SecretService::read(QString key)
{
    return readWith(m_link, std::move(key));
}

QCoro::Task<SecretOutcome> SecretService::write(QString key, QString value)
{
    return writeWith(m_link, std::move(key), std::move(value));
}

QCoro::Task<SecretOutcome> SecretService::remove(QString key)
{
    return removeWith(m_link, std::move(key));
}

QCoro::Task<SecretOutcome> SecretService::runPrompt(std::shared_ptr<const Link> link, QDBusObjectPath prompt)
{
    PromptWatch watch(link->bus, prompt.path());
    if (!watch.watching)
        co_return failure(QStringLiteral("cannot watch the unlock prompt"));
    const QDBusMessage show = promptCall(prompt, QStringLiteral("Prompt"));
    const QDBusMessage shown = co_await callBus(link->bus, show, link->callMs);
    if (isError(shown))
        co_return failureOf(shown);
    // The answer may arrive while the Prompt call itself is still awaited. Waiting for completed()
    // then would miss it and run into the time limit, so done is checked first.
    if (!watch.done)
        co_await qCoro(&watch, &PromptWatch::completed, link->promptLimit);
    if (!watch.done) {
        // Nobody answered: take the prompt away, so nothing it guards can happen later.
        const QDBusMessage dismiss = promptCall(prompt, QStringLiteral("Dismiss"));
        co_await callBus(link->bus, dismiss, link->callMs);
        co_return failure(QStringLiteral("the keyring's unlock prompt was not answered"));
    }
    // A dismissed prompt is an answer too, but nothing was unlocked, created or deleted, so it
    // ends as a failure.
    if (watch.dismissed)
        co_return failure(QStringLiteral("the keyring stayed locked (unlock dismissed)"));
    co_return success();
}

QCoro::Task<SecretOutcome> SecretService::unlock(std::shared_ptr<const Link> link, QList<QDBusObjectPath> objects)
{
    const QDBusMessage call = unlockCall(objects);
    const QDBusMessage reply = co_await callBus(link->bus, call, link->callMs);
    if (isError(reply))
        co_return failureOf(reply);
    // Unlock answers with the objects it opened at once and then a prompt path. With a prompt, the
    // first list is not final, so the outcome of the prompt decides.
    const QDBusObjectPath prompt = pathAt(reply, 1);
    if (prompt.path() != kNoPrompt)
        co_return co_await runPrompt(link, prompt);
    // Without a prompt the returned list has to cover the request: two locked items with one path
    // returned give 1 < 2, and the keyring counts as still locked.
    if (pathsAt(reply, 0).size() < objects.size())
        co_return failure(QStringLiteral("the keyring stayed locked"));
    co_return success();
}

QCoro::Task<SecretService::CollectionState> SecretService::defaultCollection(std::shared_ptr<const Link> link)
{
    CollectionState state;
    const QDBusMessage aliasCall = readAliasCall();
    const QDBusMessage alias = co_await callBus(link->bus, aliasCall, link->callMs);
    if (isError(alias)) {
        state.outcome = failureOf(alias);
        co_return state;
    }
    state.path = pathAt(alias, 0);
    // A missing default keyring is reported as not found rather than failed, because the callers
    // differ: for a read it means nothing is stored, while writeWith() has nowhere to put the
    // value.
    if (state.path.path() == kNoPrompt) {
        state.outcome = notFound();
        state.outcome.error = QStringLiteral("no default keyring");
        co_return state;
    }
    const QDBusMessage lockedQuery = lockedCall(state.path);
    const QDBusMessage locked = co_await callBus(link->bus, lockedQuery, link->callMs);
    if (isError(locked) || locked.arguments().isEmpty()) {
        state.outcome = failureOf(locked);
        co_return state;
    }
    // Properties.Get wraps its result in a variant, so the boolean has to be unpacked from a
    // QDBusVariant.
    state.locked = qdbus_cast<QDBusVariant>(locked.arguments().at(0)).variant().toBool();
    state.outcome = success();
    co_return state;
}

QCoro::Task<SecretService::SessionState> SecretService::openSession(std::shared_ptr<const Link> link)
{
    SessionState state;
    const QDBusMessage call = openSessionCall();
    const QDBusMessage reply = co_await callBus(link->bus, call, link->callMs);
    if (isError(reply)) {
        state.outcome = failureOf(reply);
        co_return state;
    }
    // The first argument of the reply is the algorithm's output, which plain does not need; the
    // session path comes second.
    state.path = pathAt(reply, 1);
    state.outcome = success();
    co_return state;
}

void SecretService::closeSession(const Link &link, const QDBusObjectPath &session)
{
    // Sent without waiting for an answer, so closing neither delays the caller nor changes an
    // outcome already decided.
    link.bus.send(method(session.path(), kSessionIface, QStringLiteral("Close")));
}

QCoro::Task<SecretOutcome> SecretService::readWith(std::shared_ptr<const Link> link, QString key)
{
    const QDBusMessage search = searchCall(key, link->service);
    const QDBusMessage found = co_await callBus(link->bus, search, link->callMs);
    if (isError(found))
        co_return failureOf(found);
    QList<QDBusObjectPath> items = pathsAt(found, 0);
    // The search returns unlocked matches first and locked ones second. Locked items are opened
    // only when no unlocked one exists, so a readable entry causes no prompt.
    if (items.isEmpty()) {
        const QList<QDBusObjectPath> locked = pathsAt(found, 1);
        if (!locked.isEmpty()) {
            const SecretOutcome unlocked = co_await unlock(link, locked);
            if (!unlocked.ok())
                co_return unlocked;
            // The paths stay the same after unlocking, so no second search is needed.
            items = locked;
        }
    }
    if (items.isEmpty()) {
        // A locked keyring need not show its items: nothing found there is not "nothing stored".
        const CollectionState collection = co_await defaultCollection(link);
        if (collection.outcome.failed())
            co_return collection.outcome;
        if (collection.locked)
            co_return failure(QStringLiteral("the keyring is locked"));
        co_return notFound();
    }

    const SessionState session = co_await openSession(link);
    if (!session.outcome.ok())
        co_return session.outcome;
    // If several items match, the first one is taken.
    const QDBusMessage get = getSecretCall(items.first(), session.path);
    const QDBusMessage secret = co_await callBus(link->bus, get, link->callMs);
    // Closed ahead of the error check, so a failed GetSecret does not leave the session open.
    closeSession(*link, session.path);
    if (isError(secret) || secret.arguments().isEmpty())
        co_return failureOf(secret);
    const Secret value = qdbus_cast<Secret>(secret.arguments().at(0));
    co_return success(QString::fromUtf8(value.value));
}

QCoro::Task<SecretOutcome> SecretService::writeWith(std::shared_ptr<const Link> link, QString key, QString value)
{
    const CollectionState collection = co_await defaultCollection(link);
    // A write has no use for a not-found outcome, so a missing default keyring is turned into a
    // failure that keeps its text.
    if (!collection.outcome.ok())
        co_return collection.outcome.failed() ? collection.outcome : failure(collection.outcome.error);
    // Unlocking comes before the session and the create call, so a dismissed prompt ends the write
    // before the value is sent.
    if (collection.locked) {
        const QList<QDBusObjectPath> collections{collection.path};
        const SecretOutcome unlocked = co_await unlock(link, collections);
        if (!unlocked.ok())
            co_return unlocked;
    }
    const SessionState session = co_await openSession(link);
    if (!session.outcome.ok())
        co_return session.outcome;

    const QDBusMessage create = createItemCall(collection.path, key, link->service, session.path, value);
    // Awaited to its answer: a creation given up here could still land once the keyring answers.
    const QDBusMessage created = co_await callBus(link->bus, create, clampMs(link->promptLimit));
    closeSession(*link, session.path);
    if (isError(created))
        co_return failureOf(created);
    // CreateItem may answer with a prompt instead of finishing; the item counts as stored only
    // once that prompt is completed.
    const QDBusObjectPath prompt = pathAt(created, 1);
    if (prompt.path() != kNoPrompt)
        co_return co_await runPrompt(link, prompt);
    co_return success();
}

QCoro::Task<SecretOutcome> SecretService::removeWith(std::shared_ptr<const Link> link, QString key)
{
    const QDBusMessage search = searchCall(key, link->service);
    const QDBusMessage found = co_await callBus(link->bus, search, link->callMs);
    if (isError(found))
        co_return failureOf(found);
    QList<QDBusObjectPath> items = pathsAt(found, 0);
    const QList<QDBusObjectPath> locked = pathsAt(found, 1);
    // Unlike a read, a removal needs the locked matches as well, or a copy would survive. They are
    // unlocked before the first deletion, so a dismissed prompt leaves every item in place.
    if (!locked.isEmpty()) {
        const SecretOutcome unlocked = co_await unlock(link, locked);
        if (!unlocked.ok())
            co_return unlocked;
        items += locked;
    }
    // No match in an unlocked keyring falls through to success, so removing an absent key is not
    // an error. In a locked one the entry may just be hidden, and that is reported as a failure.
    if (items.isEmpty()) {
        const CollectionState collection = co_await defaultCollection(link);
        if (collection.outcome.failed())
            co_return collection.outcome;
        if (collection.locked)
            co_return failure(QStringLiteral("the keyring is locked"));
    }
    // Deletes one item after another and stops at the first failure; items deleted before it stay
    // deleted, and calling remove again handles the rest.
    for (const QDBusObjectPath &item : items) {
        const QDBusMessage remove = deleteCall(item);
        const QDBusMessage deleted = co_await callBus(link->bus, remove, clampMs(link->promptLimit));
        if (isError(deleted))
            co_return failureOf(deleted);
        // Delete returns nothing but the prompt path, hence index 0 where Unlock and CreateItem
        // use 1.
        const QDBusObjectPath prompt = pathAt(deleted, 0);
        if (prompt.path() != kNoPrompt) {
            const SecretOutcome answered = co_await runPrompt(link, prompt);
            if (!answered.ok())
                co_return answered;
        }
    }
    co_return success();
}

} // namespace storage

#include "SecretService.moc"
