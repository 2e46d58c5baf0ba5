// Whatever the account service answers that decodes as its wire message maps to records without a
// crash. The first byte picks the message, the rest is its encoding.
#include "services/account/AccountMapping.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// Runs map only on a message that parsed completely, so bytes that are no valid encoding of Wire
// end quietly and a mapper is not tried on half-read fields.
template <typename Wire, typename Map> void mapIfDecodes(const std::string &bytes, Map map)
{
    Wire message;
    if (message.ParseFromString(bytes))
        map(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace services::account;
    // data[0] is read below, so an empty input has to leave first.
    if (size == 0)
        return 0;
    // One byte of input leaves an empty string here, which is a valid encoding of a message with
    // no fields set, so mappers also meet bare defaults.
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        // The remainder runs from 0 to 11: byte 25 gives 25 % 12 = 1 and reaches toSignInAnswer. A
        // new case needs a larger divisor too, or no byte selects it.
        switch (data[0] % 12) {
        case 0:
            mapIfDecodes<wire::AuthUser>(bytes, [](const auto &m) { (void)toAuthUser(m); });
            break;
        case 1:
            mapIfDecodes<wire::AuthResponse>(bytes, [](const auto &m) { (void)toSignInAnswer(m); });
            break;
        case 2:
            mapIfDecodes<wire::SessionInfo>(bytes, [](const auto &m) { (void)toSession(m); });
            break;
        case 3:
            mapIfDecodes<wire::MyReportView>(bytes, [](const auto &m) { (void)toMyReport(m); });
            break;
        case 4:
            mapIfDecodes<wire::StaffNotice>(bytes, [](const auto &m) { (void)toNotice(m); });
            break;
        case 5:
            mapIfDecodes<wire::StaffPerson>(bytes, [](const auto &m) { (void)toParty(m); });
            break;
        case 6:
            mapIfDecodes<wire::StaffCaseView>(bytes, [](const auto &m) { (void)toDeskCase(m); });
            break;
        case 7:
            mapIfDecodes<wire::StaffGrantEntry>(bytes, [](const auto &m) { (void)toGrant(m); });
            break;
        case 8:
            mapIfDecodes<wire::StaffActionEntry>(bytes, [](const auto &m) { (void)toAct(m); });
            break;
        case 9:
            mapIfDecodes<wire::StaffContextLine>(bytes, [](const auto &m) { (void)toContextLine(m); });
            break;
        case 10:
            mapIfDecodes<wire::StaffDossierResponse>(bytes, [](const auto &m) { (void)toDossier(m); });
            break;
        default:
            // With the divisor at 12 this branch takes remainder 11 only, for example bytes 11 and
            // 23.
            mapIfDecodes<wire::AdminUser>(bytes, [](const auto &m) { (void)toAdminUser(m); });
            break;
        }
    } catch (const std::exception &) {
        // a mapper's refusal of bad input: the call gives its error
    }
    // libFuzzer expects 0 from a normal run; a finding shows itself as a crash or a sanitizer
    // report.
    return 0;
}
