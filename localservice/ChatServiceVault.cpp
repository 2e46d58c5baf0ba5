// The end-to-end encryption support: other users' pre-key bundles and the account's encrypted backup.
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"

namespace localservice {

namespace {

// The limit applies to the raw bytes; in hex a full blob takes 131072 characters in the vault.
constexpr std::size_t kMaxBlob = 64 * 1024; // bytes of one sealed text or identity
constexpr int kMaxEntriesPerPut = 10000;

// Sealed bytes need not be valid UTF-8, while hex is plain ASCII. Each byte gives two lowercase
// digits, high half first: 0xAF becomes "af".
std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out += digits[(static_cast<unsigned char>(c) >> 4) & 0xf];
        out += digits[static_cast<unsigned char>(c) & 0xf];
    }
    return out;
}

// Reverses toHex and expects its output: the digit formula knows only 0-9 and lowercase a-f. For
// "af" it computes (10 << 4) | 15 = 175, the byte 0xAF.
std::string fromHex(const std::string &hex)
{
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    out.reserve(hex.size() / 2);
    // The bound i + 1 keeps both reads inside the string; a lone last digit would be ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char((value(hex[i]) << 4) | value(hex[i + 1]));
    return out;
}

} // namespace

ChatServiceImpl::Reactor *ChatServiceImpl::GetPreKeyBundle(
    Context *ctx, const talvik::GetPreKeyBundleRequest *req, talvik::PreKeyBundleResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/GetPreKeyBundle",
        [&] { return checkField("user_id", req->user_id(), limits::kId); },
        [&](const Caller &, State &state) {
            // An unknown user is an error, while a known user without keys gets an OK answer that
            // says so.
            if (!state.account(req->user_id()))
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            // Keys are published through the device directory, which this service does not have: nobody
            // has a bundle, and a client falls back to plain messages.
            resp->set_available(false);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::PutE2eeBackup(
    Context *ctx, const talvik::E2eeBackupPutRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/PutE2eeBackup",
        [&] {
            if (req->history_size() > kMaxEntriesPerPut)
                return invalid("history holds more than 10000 entries");
            if (req->identity_blob().size() > kMaxBlob)
                return invalid("identity_blob is larger than 64 KiB");
            // Every entry is checked before the second lambda touches the vault, so one bad entry
            // refuses the whole put.
            for (const auto &entry : req->history()) {
                if (auto s = checkField("msg_id", entry.msg_id(), limits::kId); !s.ok())
                    return s;
                if (entry.blob().empty() || entry.blob().size() > kMaxBlob)
                    return invalid("a blob must hold 1 byte to 64 KiB");
            }
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            Vault *vault = state.vault(caller.userId);
            std::size_t added = 0;
            // Counts the ids that are not stored yet, since replacing an entry does not make the
            // history grow. With 3 stored ids and a put of 2, one of them known, added is 1 and
            // the total to test is 4. Without a vault each entry counts as new.
            for (const auto &entry : req->history())
                added += vault && vault->history.contains(entry.msg_id()) ? 0 : 1;
            // The test comes before the vault is created or changed, so a refused put leaves no
            // partial backup. A full backup still accepts new blobs for ids it already holds.
            if ((vault ? vault->history.size() : 0) + added > Vault::kMaxEntries)
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "the backup is full");
            if (!vault) {
                state.vaults.push_back(Vault{caller.userId, {}, {}});
                // The pointer is taken after push_back, which may move the whole vector.
                vault = &state.vaults.back();
            }
            // An absent or empty identity keeps the stored one, so a client can add history
            // without sending its identity again.
            if (req->has_identity_blob() && !req->identity_blob().empty())
                vault->identity = toHex(req->identity_blob());
            // Entries are merged into the stored history, not swapped for it; ids that the request
            // does not name stay. If an id comes twice in one request, the later blob wins.
            for (const auto &entry : req->history())
                vault->history[entry.msg_id()] = toHex(entry.blob());
            ++state.vaultChanges;
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetE2eeBackup(
    Context *ctx, const talvik::E2eeBackupGetRequest *, talvik::E2eeBackupResponse *resp)
{
    return answerAs(m_service, ctx, "ChatService/GetE2eeBackup", [&](const Caller &caller, State &state) {
        const Vault *vault = state.vault(caller.userId);
        // Set before the early return, so an account without a vault gets an OK answer with a
        // plain false and no history.
        resp->set_identity_present(vault && !vault->identity.empty());
        if (!vault)
            return grpc::Status::OK;
        if (!vault->identity.empty())
            resp->set_identity_blob(fromHex(vault->identity));
        // The whole history goes out in one response, each blob turned back into the bytes that
        // were put.
        for (const auto &[id, blob] : vault->history) {
            auto *entry = resp->add_history();
            entry->set_msg_id(id);
            entry->set_blob(fromHex(blob));
        }
        return grpc::Status::OK;
    });
}

} // namespace localservice
