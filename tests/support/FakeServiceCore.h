#pragma once

// A server client wired to the test service, and outcome words that let one table compare the failure
// style of many server operations.
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "services/ServiceResults.h"
#include "services/TalvikServiceImpl.h"
#include "support/FakeConsole.h"
#include "support/TestService.h"
#include "support/Wait.h"
#include "util/Clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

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
inline std::string describe(const std::optional<QString> &word)
{
    return word ? "word:" + word->toStdString() : "none";
}
inline std::string describe(bool value)
{
    return value ? "true" : "false";
}
inline std::string describe(const services::HistoryPage &page)
{
    return page.messages.empty() && !page.hasMore ? "empty" : "page";
}

// Awaits a task and names what came out: "done", "value", "none", "some", "empty", "list", "true", "false",
// "word:<w>", "threw:<code>" (ServiceError) or "refused:<text>" (ServiceRefused).
template <typename T> QCoro::Task<std::string> outcomeOf(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return "done";
        } else {
            auto value = co_await std::move(task);
            co_return describe(value);
        }
    } catch (const services::ServiceError &error) {
        co_return "threw:" + std::to_string(error.code());
    } catch (const services::ServiceRefused &refused) {
        co_return "refused:" + refused.message().toStdString();
    }
}

template <typename T> std::string outcome(QCoro::Task<T> task)
{
    return wait(outcomeOf(std::move(task)));
}

// The one line an operation prints for a failure with `code` and `message`.
inline QString failLine(const std::string &operation, int code, const std::string &message)
{
    return QStringLiteral("[TalvikService] %1 failed: gRPC Error (code: %2, message: %3)")
        .arg(QString::fromStdString(operation))
        .arg(code)
        .arg(QString::fromStdString(message));
}

// A fixture of the server client on a fresh test service, its session's client id fixed; `ops` is the
// client (the operations in their failure styles), `core` what its operations share, `run` awaits a task.
class OperationsFixture : public ::testing::Test
{
protected:
    OperationsFixture()
    {
        core.clientId = QString::fromLatin1(kClientId);
        core.clock = &clock; // retry waits run when a test moves the clock, never in real time
    }

    template <typename T> T run(QCoro::Task<T> task) { return wait(std::move(task)); }

    util::ManualClock clock;
    TestService service;
    services::TalvikServiceImpl ops{[] { return QStringLiteral("tok"); }, {}, service.makeChannel()};
    services::ServiceCore &core = ops.core();
    FakeConsole console;
};

} // namespace testsupport
