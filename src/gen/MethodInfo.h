#pragma once

#include <string>
#include <string_view>

namespace google::protobuf {
class MethodDescriptor;
}

namespace gen {

// One method of a service, described once per process and shared by every stub of the service.
struct MethodInfo
{
    std::string path; // "/talvik.ChatService/SendMessage"
    std::string service; // "ChatService"
    std::string name; // "SendMessage"
    const google::protobuf::MethodDescriptor *descriptor = nullptr;
    bool serverStreaming = false;
};

// The descriptor of "talvik.<service>.<method>", built on first use. Unknown names are a programming
// error and abort: every caller names a method from the generated method tables.
const MethodInfo &methodInfo(std::string_view service, std::string_view method);

} // namespace gen
