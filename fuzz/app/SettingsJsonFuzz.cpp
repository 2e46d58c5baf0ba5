// The account settings text the service keeps for the user (any client may have written it): read as far as
// it goes without a crash, its values within their ranges, and what is written back reads as itself.
#include "state/settings/SettingsJson.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace {

bool lightSystem()
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<model::Json> parsed
        = model::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!parsed)
        return 0;
    state::SettingsValues values;
    try {
        state::applySettingsObject(values, *parsed, lightSystem);
    } catch (const std::exception &) {
        return 0; // applied in part, as the settings say in their log
    }
    if (values.variant < 0 || values.variant > 2 || values.fontScale < state::SettingsValues::kFontScaleMin
        || values.fontScale > state::SettingsValues::kFontScaleMax)
        __builtin_trap();
    const model::Json written = state::settingsObject(values);
    (void)model::dumpCompact(written);
    state::SettingsValues again;
    state::applySettingsObject(again, written, lightSystem);
    if (state::settingsObject(again) != written)
        __builtin_trap();
    return 0;
}
