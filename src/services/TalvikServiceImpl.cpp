/*
 * Builds one ServerSession from the constructor's arguments and the process's preference store,
 * then passes connection, identity and encryption calls on to it. The core and the opener are
 * looked up once, right after the session is made, and kept as plain pointers that are valid only
 * while the session lives. The stream is asked for anew on each call.
 */
#include "services/TalvikServiceImpl.h"

#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "services/E2eeHooks.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "storage/PrefsStore.h"

#include <grpcpp/channel.h>

namespace services {

TalvikServiceImpl::TalvikServiceImpl(TokenProvider tokenProvider, TalvikCallbacks callbacks,
    std::shared_ptr<grpc::ChannelInterface> channel, QObject *parent, util::Clock *clock)
    : QObject(parent)
{
    ServerSession::Options options;
    options.tokenProvider = std::move(tokenProvider);
    options.callbacks = std::move(callbacks);
    options.channel = std::move(channel);
    options.clock = clock;
    options.prefs = &PrefsStore::instance(); // the window's top hands the process's store down
    m_session = std::make_unique<ServerSession>(std::move(options));
    m_corePtr = &m_session->core();
    m_e2ee = &m_session->opener();
}

TalvikServiceImpl::~TalvikServiceImpl()
{
    // Both pointers lead into the session, so they are cleared first; core() and the encryption
    // calls must not be used from here on, not even by code that runs while the session is being
    // torn down.
    m_e2ee = nullptr;
    m_corePtr = nullptr;
    m_session.reset();
}

ServiceCore &TalvikServiceImpl::core()
{
    return *m_corePtr;
}

const QString &TalvikServiceImpl::clientId() const
{
    return m_session->clientId();
}

QString TalvikServiceImpl::myUserId() const
{
    return m_session->myUserId();
}

void TalvikServiceImpl::setMyUserId(const QString &id)
{
    m_session->setMyUserId(id);
}

bool TalvikServiceImpl::isSubscribed() const
{
    return m_session->stream().isSubscribed();
}

bool TalvikServiceImpl::reconnectPending() const
{
    return m_session->stream().reconnectPending();
}

// This name hides QObject::connect inside the class, so a signal connection made here needs the
// qualified name.
void TalvikServiceImpl::connect()
{
    m_session->stream().connect();
}

void TalvikServiceImpl::reconnect()
{
    m_session->stream().reconnect();
}

E2eeHooks &TalvikServiceImpl::e2eeHooks()
{
    return *m_e2ee;
}

void TalvikServiceImpl::setOnIdentityChanged(std::function<void(const QString &userId)> hook)
{
    m_e2ee->setIdentityChangedHook(std::move(hook));
}

crypto::E2eeService &TalvikServiceImpl::e2ee()
{
    return m_e2ee->e2ee();
}

QCoro::Task<bool> TalvikServiceImpl::e2eeActiveFor(QString chatId)
{
    // No coroutine of its own: the opener's task goes straight back to the caller.
    return m_e2ee->e2eeActiveFor(std::move(chatId));
}

void TalvikServiceImpl::setE2eeAccountKey(QString password, QString userId)
{
    m_e2ee->setE2eeAccountKey(std::move(password), std::move(userId));
}

QCoro::Task<void> TalvikServiceImpl::publishE2eeKeys()
{
    return m_e2ee->publishE2eeKeys();
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> TalvikServiceImpl::fetchPreKeyBundle(QString userId)
{
    return m_e2ee->fetchPreKeyBundle(std::move(userId));
}

} // namespace services
