/*
 * Reads one page of GIFs out of a JSON answer and tolerates missing or mistyped parts. Without the
 * outer data object the page is empty; without the item list, has_next is still read.
 */
#include "services/gifs/KlipyPage.h"

namespace services {

using Json = nlohmann::ordered_json;

KlipyPage KlipyPage::fromJson(const Json &answer)
{
    KlipyPage page;
    if (!answer.is_object())
        return page;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        return page;
    const auto items = data->find("data");
    if (items != data->end() && items->is_array()) {
        for (const Json &item : *items) {
            if (!item.is_object())
                continue;
            model::GifData gif = model::GifData::fromKlipy(item);
            if (!gif.url.isEmpty())
                page.items.push_back(std::move(gif));
        }
    }
    const auto next = data->find("has_next");
    // The type test must come before get<bool>(), which throws on a value such as 1.
    page.hasNext = next != data->end() && next->is_boolean() && next->get<bool>();
    return page;
}

} // namespace services
