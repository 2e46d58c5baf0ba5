#pragma once

// A server session wired to the test service, and outcome words that let one table compare the failure
// style of many server operations.
#include "services/FailureStyle.h"
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "services/ServiceResults.h"
#include "storage/PrefsStore.h"
#include "support/FakeConsole.h"
#include "support/TestService.h"
#include "support/Wait.h"
#include "util/Clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport {

inline constexpr const char *kClientId = "cid-5eed-41";

// Any record that came back.
template <typename T> std::string describe(const T &)
{
    return "value";
}
template <typename T> std::string describe(const std::optional<T> &value)
{
    return value ? "some" : "none";
}
template <typename T> std::string describe(const QList<T> &value)
{
    return value.isEmpty() ? "empty" : "list";
}
inline std::string describe(bool value)
{
    return value ? "true" : "false";
}
inline std::string describe(const services::Done &)
{
    return "done";
}
inline std::string describe(const services::HistoryPage &page)
{
    return page.messages.empty() && !page.hasMore ? "empty" : "page";
}

// Awaits an operation and names what its caller is given under the operation's failure style, printing
// the line the style prescribes: on success the answer ("done", "value", "some", "none", "empty", "list",
// "page", "true", "false"); on failure "failed:<code>" when the style passes it on, "nothing" when it
// gives nothing, or "word:<w>" for an operation answered with a status word.
template <typename T> QCoro::Task<std::string> outcomeOf(const char *operation, QCoro::Task<services::Result<T>> task)
{
    services::Result<T> result = co_await std::move(task);
    services::logFailure(operation, result);
    if constexpr (std::is_same_v<T, services::Done>) {
        if (const auto word = services::failureWord(operation, result))
            co_return "word:" + word->toStdString();
    }
    if (result.ok())
        co_return describe(*result.value);
    co_return services::failurePasses(operation) ? "failed:" + std::to_string(result.code) : "nothing";
}

template <typename T> std::string outcome(const char *operation, QCoro::Task<services::Result<T>> task)
{
    return wait(outcomeOf(operation, std::move(task)));
}

// The one line an operation prints for a failure with `code` and `message`.
inline QString failLine(const std::string &operation, int code, const std::string &message)
{
    return QStringLiteral("[TalvikService] %1 failed: gRPC Error (code: %2, message: %3)")
        .arg(QString::fromStdString(operation))
        .arg(code)
        .arg(QString::fromStdString(message));
}

// A session on the test service with a preference file of its own, its client id fixed.
struct SessionOnTestService
{
    explicit SessionOnTestService(const TestService &service, services::TalvikCallbacks callbacks = {},
        util::Clock *clock = nullptr, QString token = QStringLiteral("tok"))
    {
        services::ServerSession::Options options;
        options.tokenProvider = [token] { return token; };
        options.callbacks = std::move(callbacks);
        options.channel = service.makeChannel();
        options.clock = clock;
        options.prefs = &prefs;
        session = std::make_unique<services::ServerSession>(std::move(options));
    }

    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<services::ServerSession> session;
};

// A fixture of a session on a fresh test service, its client id fixed; `s` is the session (its
// operation families), `core` what its operations share, `run` awaits a task.
class OperationsFixture : public ::testing::Test
{
protected:
    OperationsFixture()
    {
        core.clientId = QString::fromLatin1(kClientId);
        core.clock = &clock; // retry waits run when a test moves the clock, never in real time
    }

    template <typename T> T run(QCoro::Task<T> task) { return wait(std::move(task)); }

    // One operation the service refuses: the words the caller gets back and whether the failure is logged.
    struct Refusal
    {
        std::string op;
        std::string method;
        std::function<std::string(const char *)> run;
        grpc::StatusCode code;
        std::string message;
        std::string expected;
        bool logged;
    };

    // Each refusal reaches `serviceName` once, with no retry, and fails in its own style.
    void expectRefusals(const std::string &serviceName, const std::vector<Refusal> &rows)
    {
        for (const Refusal &row : rows) {
            SCOPED_TRACE(row.op + " refused with " + std::to_string(int(row.code)) + " \"" + row.message + "\"");
            const std::string path = "/talvik." + serviceName + "/" + row.method;
            service.script(path, Outcome::error(row.code, row.message));
            console.clear();
            const std::size_t before = service.callsTo(path).size();
            EXPECT_EQ(row.run(row.op.c_str()), row.expected);
            EXPECT_EQ(service.callsTo(path).size(), before + 1);
            const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService]"));
            if (row.logged) {
                EXPECT_EQ(lines, QStringList{failLine(row.op, int(row.code), row.message)});
            } else {
                EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
            }
        }
    }

    util::ManualClock clock;
    TestService service;
    SessionOnTestService owner{service};
    services::ServerSession &s = *owner.session;
    services::ServiceCore &core = s.core();
    FakeConsole console;
};

} // namespace testsupport
