/*
 * Looks up a service method in protobuf's generated descriptor pool and caches its description
 * under "service/method". Entries are never erased, so a returned reference stays valid across
 * later calls.
 */
#include "gen/MethodInfo.h"

#include "gen/Wire.h"

#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace gen {

const MethodInfo &methodInfo(std::string_view service, std::string_view method)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<MethodInfo>, std::less<>> cache;

    std::string key = std::string(service) + '/' + std::string(method);
    // Held through both lookup and insertion, so two threads asking for the same new method build
    // only one entry.
    const std::lock_guard lock(mutex);
    if (const auto it = cache.find(key); it != cache.end())
        return *it->second;

    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    const auto *svc = pool->FindServiceByName("talvik." + std::string(service));
    // An unknown service leaves `md` null too and ends in the same abort as an unknown method.
    const auto *md = svc ? svc->FindMethodByName(std::string(method)) : nullptr;
    if (!md) {
        std::fprintf(stderr, "unknown method talvik.%s\n", key.c_str());
        std::abort();
    }
    auto info = std::make_unique<MethodInfo>();
    info->path = "/talvik." + std::string(service) + "/" + std::string(method);
    info->service = std::string(service);
    info->name = std::string(method);
    info->descriptor = md;
    info->serverStreaming = md->server_streaming();
    return *cache.emplace(std::move(key), std::move(info)).first->second;
}

} // namespace gen
