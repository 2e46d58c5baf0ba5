// Opening cost on an established session, the cost of a ratchet step, and the vault key derivation
// (about 50 ms; it runs on a worker thread in the product, never on the UI thread).
#include "crypto/AccountBackup.h"
#include "crypto/Primitives.h"
#include "crypto/RatchetState.h"
#include "crypto/X3dh.h"

#include "TestSender.h"

#include <benchmark/benchmark.h>

#include <vector>

using crypto::Primitives;
using crypto::RatchetState;

namespace {

// Times three crypto operations with Google Benchmark: opening messages in a running session,
// opening one that needs a ratchet step, and deriving a key. The first two build their own
// Session, whose constructor finishes the handshake and opens one message, so set-up stays outside
// the timed loops. Sender and receiver advance together, so messages are encrypted while timing is
// paused and opened in that same order.
struct Session
{
    crypto::KeyPair identityDh = Primitives::newX25519KeyPair();
    crypto::KeyPair spk = Primitives::newX25519KeyPair();
    TestSender sender;
    RatchetState receiver;

    Session()
    {
        const auto header = sender.initiate(identityDh.publicKey, spk.publicKey);
        const auto ek = *Primitives::fromBase64(QString::fromStdString(header["ek"].get<std::string>()));
        const auto ikd = *Primitives::fromBase64(QString::fromStdString(header["ikd"].get<std::string>()));
        receiver = RatchetState::responder(crypto::X3dh::respond(ek, ikd, identityDh, std::nullopt, spk), spk);
        receiver.decrypt(sender.encrypt("first"));
    }
};

void BM_OpenOnEstablishedSession(benchmark::State &state)
{
    Session s;
    const QByteArray text(120, 'x');
    std::vector<QString> batch;
    size_t next = 0;
    for (auto _ : state) {
        // True on the first pass as well (0 == 0), then after every 256 messages. Filling in bulk
        // pauses the timer once per 256 opens instead of once per open.
        if (next == batch.size()) {
            state.PauseTiming();
            batch.clear();
            next = 0;
            for (int i = 0; i < 256; ++i)
                batch.push_back(s.sender.encrypt(text));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(s.receiver.decrypt(batch[next++]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenOnEstablishedSession);

void BM_OpenWithRatchetStep(benchmark::State &state)
{
    Session s;
    for (auto _ : state) {
        state.PauseTiming();
        // Must be read afresh on each pass: the sender steps against the receiver's current public
        // key, so turns cannot be prepared in a batch.
        s.sender.ratchet(s.receiver.dhsPub);
        const QString message = s.sender.encrypt("turn");
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.receiver.decrypt(message));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenWithRatchetStep);

void BM_VaultKeyDerivation(benchmark::State &state)
{
    const QStringList input{QStringLiteral("correct horse battery staple"), QStringLiteral("user-42")};
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::AccountBackup::deriveKeyWork(input));
}
BENCHMARK(BM_VaultKeyDerivation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
