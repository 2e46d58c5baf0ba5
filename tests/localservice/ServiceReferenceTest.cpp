// The method reference of localservice/README.md against what the service serves: every method of the four
// services is called once without a session, and each one that answers anything but UNIMPLEMENTED must be
// listed under its service; every method listed must be one the service has.
#include "LocalServiceFixture.h"

#include "auth.pb.h"
#include "calls.pb.h"
#include "chat.pb.h"
#include "guilds.pb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <google/protobuf/descriptor.h>
#include <grpcpp/channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <set>
#include <string>

namespace {

const char *const kServices[] = {"AuthService", "ChatService", "GuildService", "CallService"};

// Method names listed in the reference, by the service heading ("### ChatService") they stand under.
std::map<std::string, std::set<std::string>> listedMethods()
{
    QFile file(QStringLiteral(TALVIK_SOURCE_DIR "/localservice/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<std::string, std::set<std::string>> listed;
    std::string service;
    static const QRegularExpression heading(QStringLiteral("^### (\\w+)$"));
    static const QRegularExpression row(QStringLiteral("^\\| ([A-Za-z0-9, ]+) \\|"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (const auto m = heading.match(line); m.hasMatch()) {
            service = m.captured(1).toStdString();
        } else if (const auto m = row.match(line); m.hasMatch() && !service.empty()) {
            for (const QString &name : m.captured(1).split(QStringLiteral(", ")))
                if (name != QLatin1String("Method"))
                    listed[service].insert(name.trimmed().toStdString());
        }
    }
    return listed;
}

// The status code of one call with an empty request and no session; UNIMPLEMENTED when nothing serves it.
grpc::StatusCode probe(grpc::GenericStub &stub, const std::string &path)
{
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    grpc::Slice empty(std::string{});
    grpc::ByteBuffer request(&empty, 1);
    grpc::ByteBuffer response;
    std::promise<grpc::StatusCode> done;
    stub.UnaryCall(&context, path, grpc::StubOptions(), &request, &response,
        [&done](grpc::Status status) { done.set_value(status.error_code()); });
    return done.get_future().get();
}

TEST(ServiceReference, EveryServedMethodIsListedUnderItsService)
{
    // The generated descriptors are registered once their files are linked in.
    (void)talvik::LoginRequest::descriptor();
    (void)talvik::SendRequest::descriptor();
    (void)talvik::CreateGuildRequest::descriptor();
    (void)talvik::TokenRequest::descriptor();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    localtest::ServiceProcess service(dir.path());
    ASSERT_TRUE(service.start({})) << service.lines().join(u'\n').toStdString();
    grpc::GenericStub stub(service.channel());

    const auto listed = listedMethods();
    ASSERT_FALSE(listed.empty()) << "no method table in localservice/README.md";
    int served = 0;
    for (const char *name : kServices) {
        const auto *descriptor
            = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(std::string("talvik.") + name);
        ASSERT_NE(descriptor, nullptr) << name;
        const auto it = listed.find(name);
        const std::set<std::string> none;
        const std::set<std::string> &inTable = it == listed.end() ? none : it->second;
        std::set<std::string> known;
        for (int i = 0; i < descriptor->method_count(); ++i) {
            const std::string method = descriptor->method(i)->name();
            known.insert(method);
            const grpc::StatusCode code = probe(stub, "/talvik." + std::string(name) + "/" + method);
            if (code == grpc::StatusCode::UNIMPLEMENTED)
                continue;
            ++served;
            EXPECT_TRUE(inTable.contains(method)) << name << "/" << method << " is served but not listed";
        }
        for (const std::string &method : inTable)
            EXPECT_TRUE(known.contains(method)) << name << "/" << method << " is listed but no such method exists";
    }
    EXPECT_GT(served, 100);
    for (const auto &[name, methods] : listed)
        EXPECT_TRUE(std::find(std::begin(kServices), std::end(kServices), name) != std::end(kServices))
            << "a table under " << name << ", which is no service";
}

} // namespace
