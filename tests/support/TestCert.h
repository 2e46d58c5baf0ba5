#pragma once

#include <string>

namespace testsupport {

// A self-signed EC P-256 certificate for one DNS name, made at test time.
struct TestCert {
    std::string host;
    std::string keyPem;
    std::string certPem;

    static TestCert make(const std::string &host);
};

} // namespace testsupport
