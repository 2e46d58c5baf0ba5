#pragma once

#include "models/GifData.h"

#include <QList>

#include <nlohmann/json.hpp>

namespace services {

// One page of GIFs, in the service's order.
struct KlipyPage
{
    QList<model::GifData> items;
    bool hasNext = false;

    // {"data": {"data": [items], "has_next": true}}; items that are not objects or have no usable file are
    // dropped, and only the boolean true means there is a next page.
    static KlipyPage fromJson(const nlohmann::ordered_json &answer);
};

} // namespace services
