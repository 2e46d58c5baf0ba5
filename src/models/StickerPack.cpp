/*
 * Writes a sticker pack as a JSON object.
 */
#include "models/StickerPack.h"

namespace model {

Json StickerPack::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["name"] = jsonText(name);
    // A cover that is set but empty is still written.
    if (coverStickerId)
        json["coverStickerId"] = jsonText(*coverStickerId);
    return json;
}

} // namespace model
