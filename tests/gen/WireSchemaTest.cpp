// The generated schema as a whole: counts, tag numbering, presence and method shapes.
#include "gen/Wire.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

const FileDescriptor *file(const std::string &name)
{
    // Looks only among descriptors of generated code linked into the program and returns null for
    // an unknown name.
    return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name);
}

} // namespace

TEST(WireSchema, FilesMessagesAndFields)
{
    // Each pair holds the number of messages, then the number of service methods. The messages add
    // up to 82 + 103 + 35 + 4 = 224, the total checked at the end.
    const std::map<std::string, std::pair<int, int>> expected
        = {{"auth.proto", {82, 41}}, {"chat.proto", {103, 61}}, {"guilds.proto", {35, 27}}, {"calls.proto", {4, 3}}};
    int messages = 0;
    int fields = 0;
    int empty = 0;
    // Shared by all four files, so a message name repeated in another file is caught as well.
    std::set<std::string> names;
    for (const auto &[name, counts] : expected) {
        const FileDescriptor *fd = file(name);
        // Fatal because the pointer is dereferenced right away; the service count below is fatal
        // for the same reason, guarding service(0).
        ASSERT_NE(fd, nullptr) << name;
        EXPECT_EQ(fd->package(), "talvik");
        EXPECT_EQ(fd->message_type_count(), counts.first) << name;
        ASSERT_EQ(fd->service_count(), 1) << name;
        EXPECT_EQ(fd->service(0)->method_count(), counts.second) << name;
        for (int i = 0; i < fd->message_type_count(); ++i) {
            const auto *md = fd->message_type(i);
            EXPECT_TRUE(names.insert(md->name()).second) << "duplicate " << md->name();
            EXPECT_EQ(md->nested_type_count(), 0);
            EXPECT_EQ(md->enum_type_count(), 0);
            // Counts only oneofs written in the schema. The synthetic ones that protobuf creates
            // for proto3 optional fields are left out, so optional fields do not trip this check.
            EXPECT_EQ(md->real_oneof_decl_count(), 0) << md->name();
            ++messages;
            // The comparison adds 1 for a message without fields and 0 otherwise.
            empty += md->field_count() == 0;
            for (int f = 0; f < md->field_count(); ++f) {
                const FieldDescriptor *field = md->field(f);
                ++fields;
                // Fields come in declaration order, so the third one must have number 3. A gap, a
                // reordering or a number that does not start at 1 fails here.
                EXPECT_EQ(field->number(), f + 1) << md->name() << "." << field->name() << " breaks 1..n";
                if (field->is_repeated()) {
                    EXPECT_FALSE(field->has_presence());
                    // Lists may hold only messages, strings or doubles; a repeated int32, for
                    // example, is rejected.
                    const bool allowed = field->type() == FieldDescriptor::TYPE_MESSAGE
                        || field->type() == FieldDescriptor::TYPE_STRING
                        || field->type() == FieldDescriptor::TYPE_DOUBLE;
                    EXPECT_TRUE(allowed) << md->name() << "." << field->name();
                } else {
                    // A field set to its default must still be written and read back as present.
                    EXPECT_TRUE(field->has_presence()) << md->name() << "." << field->name();
                }
            }
        }
    }
    EXPECT_EQ(messages, 224);
    // The kind counts in the next test add up to this same 821, so adding a field means updating
    // both tests.
    EXPECT_EQ(fields, 821);
    EXPECT_EQ(empty, 15);

    const FileDescriptor *guilds = file("guilds.proto");
    // Fatal so that dependency(0) is not read from an empty list.
    ASSERT_EQ(guilds->dependency_count(), 1);
    EXPECT_EQ(guilds->dependency(0)->name(), "chat.proto");
}

TEST(WireSchema, FieldKindsAreOnlyTheAllowedOnes)
{
    std::map<std::string, int> kinds;
    for (const char *name : {"auth.proto", "chat.proto", "guilds.proto", "calls.proto"}) {
        const FileDescriptor *fd = file(name);
        for (int i = 0; i < fd->message_type_count(); ++i) {
            const auto *md = fd->message_type(i);
            for (int f = 0; f < md->field_count(); ++f) {
                const FieldDescriptor *field = md->field(f);
                // The prefix keeps lists apart from single fields: a list of strings counts as
                // "repeated string", not "string".
                std::string kind = field->is_repeated() ? "repeated " : "";
                // Message fields share one kind whichever message they hold; scalars go by their
                // protobuf type name.
                kind += field->type() == FieldDescriptor::TYPE_MESSAGE ? "message" : field->type_name();
                ++kinds[kind];
            }
        }
    }
    const std::map<std::string, int> expected = {{"string", 507}, {"bool", 95}, {"int32", 47}, {"int64", 62},
        {"bytes", 13}, {"message", 42}, {"repeated message", 38}, {"repeated string", 16}, {"repeated double", 1}};
    // Comparing whole maps also rejects a kind that is not listed, such as an enum or a single
    // double.
    EXPECT_EQ(kinds, expected);
    const auto *wave = wire::VoiceData::descriptor()->FindFieldByName("wave");
    ASSERT_NE(wave, nullptr);
    // Packing shows neither in the type nor in the repeated flag, so it is checked separately.
    EXPECT_TRUE(wave->is_packed());
}

TEST(WireSchema, MethodsAndPaths)
{
    int methods = 0;
    int streams = 0;
    for (const char *name : {"auth.proto", "chat.proto", "guilds.proto", "calls.proto"}) {
        const auto *service = file(name)->service(0);
        for (int i = 0; i < service->method_count(); ++i) {
            const auto *method = service->method(i);
            ++methods;
            EXPECT_FALSE(method->client_streaming()) << method->full_name();
            if (method->server_streaming()) {
                ++streams;
                // With the count of one stream checked after the loops, this pins Subscribe as the
                // sole streaming method.
                EXPECT_EQ(method->full_name(), "talvik.ChatService.Subscribe");
                EXPECT_EQ(method->input_type(), wire::SubscribeRequest::descriptor());
                EXPECT_EQ(method->output_type(), wire::Envelope::descriptor());
            }
            // Checked by package, not by file, because a service may use types from an import, as
            // guilds.proto imports chat.proto.
            EXPECT_EQ(method->input_type()->file()->package(), "talvik");
            EXPECT_EQ(method->output_type()->file()->package(), "talvik");
        }
    }
    // The sum of the per-file method counts in the first test: 41 + 61 + 27 + 3.
    EXPECT_EQ(methods, 132);
    EXPECT_EQ(streams, 1);

    // A few anchors of the method tables: request and response types.
    struct Row
    {
        const char *service;
        const char *method;
        const google::protobuf::Descriptor *request;
        const google::protobuf::Descriptor *response;
    };
    const Row rows[] = {
        {"ChatService", "GetChats", wire::Empty::descriptor(), wire::ChatList::descriptor()},
        {"ChatService", "SendMessage", wire::SendRequest::descriptor(), wire::Message::descriptor()},
        {"ChatService", "JoinByInvite", wire::JoinByInviteRequest::descriptor(),
            wire::CreateChatResponse::descriptor()},
        {"ChatService", "GetE2eeBackup", wire::E2eeBackupGetRequest::descriptor(),
            wire::E2eeBackupResponse::descriptor()},
        {"GuildService", "CreateChannel", wire::CreateChannelRequest::descriptor(), wire::Chat::descriptor()},
        {"GuildService", "GetGuilds", wire::Empty::descriptor(), wire::GuildList::descriptor()},
        {"AuthService", "Login", wire::LoginRequest::descriptor(), wire::AuthResponse::descriptor()},
        {"CallService", "KickParticipant", wire::ModerateRequest::descriptor(), wire::ModerateResponse::descriptor()},
    };
    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    for (const Row &row : rows) {
        // Descriptor names join service and method with a dot, as in
        // "talvik.ChatService.GetChats", unlike the slash in a call path. An unknown name yields
        // null.
        const auto *method = pool->FindMethodByName(std::string("talvik.") + row.service + "." + row.method);
        ASSERT_NE(method, nullptr) << row.method;
        // Comparing pointers is enough: each generated message type has a single descriptor in
        // this pool.
        EXPECT_EQ(method->input_type(), row.request) << row.method;
        EXPECT_EQ(method->output_type(), row.response) << row.method;
    }
}
