#pragma once

#include <string>

namespace testsupport {

// A self-signed EC P-256 certificate for one DNS name, made at test time.
struct TestCert
{
    std::string host;
    std::string keyPem;
    std::string certPem;

    // `extraAltNames` adds subject alternative names such as "IP:127.0.0.1".
    static TestCert make(const std::string &host, const std::string &extraAltNames = {});
};

} // namespace testsupport
