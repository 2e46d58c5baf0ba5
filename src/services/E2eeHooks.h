#pragma once

#include "gen/Wire.h"
#include "models/Message.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace crypto {
class E2eeService;
struct PreKeyBundle;
} // namespace crypto

namespace services {

struct ServiceCore;

// The encrypted direct-chat hooks of the server client: the serial decrypt queue for live envelopes
// and history pages, the placeholder for texts that cannot be opened, the restore wait and the
// vault upload/refetch around the opened-text cache.
class E2eeHooks {
public:
    static constexpr auto kPlaceholder = "Старое зашифрованное сообщение";

    // `dispatch` receives an envelope once its encrypted texts are opened.
    E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch);
    ~E2eeHooks();

    // True when the envelope went into the decrypt queue (it is dispatched later); false when the
    // caller should dispatch it at once.
    bool handleItem(const wire::Envelope &envelope);
    // Opens the encrypted texts of a history page in place.
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);

    crypto::E2eeService &e2ee();
    bool hasE2ee() const;
    QCoro::Task<bool> e2eeActiveFor(QString chatId);
    void setE2eeAccountKey(QString password, QString userId);
    QCoro::Task<void> publishE2eeKeys();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace services
