/*
 * Defines libmpv's client functions itself and forwards them to the library opened at run time.
 * Each wrapper goes through load(), which runs open() once per process; open() fills a table of
 * function pointers and then raises g_loaded. When opening fails, the wrappers answer with fixed
 * failure values and those without a result do nothing. A failed attempt uses up the once_flag
 * too, so it is not repeated in the same process.
 */
#include "services/playback/MpvLibrary.h"

#include <QLoggingCategory>

#include <mpv/client.h>
#include <mpv/render.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

Q_LOGGING_CATEGORY(lcMpvLibrary, "app.services.playback.mpvlib")

namespace {

// One pointer per client-API function, all resolved or none.
struct Api
{
    // The types come from the declarations in libmpv's headers, so calls through the table are
    // checked against the same signatures. decltype does not evaluate its operand: nothing is
    // called here.
    decltype(&::mpv_client_api_version) client_api_version = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_command_ret) command_ret = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_string) get_property_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_get_property_async) get_property_async = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_render_context_create) render_context_create = nullptr;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
    decltype(&::mpv_render_context_render) render_context_render = nullptr;
    decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

// Written once, inside open(), and only read after g_loaded is true, so the wrappers need no lock.
// It stays all null when a single function is missing.
Api g_api;
// Atomic because loaded() reads it without passing the once_flag, possibly while another thread is
// still in open().
std::atomic<bool> g_loaded = false;
std::once_flag g_once;

// F is deduced from the slot, so the cast gives the pointer the slot's own type. A missing symbol
// leaves the slot null and returns false, which stops the chain in open().
template <typename F> bool resolve(void *library, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

void open()
{
    // RTLD_NOW settles the library's undefined functions here, so an unmet dependency fails this
    // call and not a later one during playback. RTLD_LOCAL keeps its symbols out of the global
    // scope, where functions of the same names are defined below.
    void *library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() describes the latest dl failure and clears it, so it is read before any other
        // dl call.
        qCWarning(lcMpvLibrary).noquote().nospace() << "[Playback] libmpv not available: " << dlerror();
        return;
    }
    // Collected in a local table first: a failure halfway through leaves g_api untouched.
    Api api;
    // Stops at the first missing function. A member added to Api needs its own line here, or
    // load() would report success while that pointer is still null.
    const bool all = resolve(library, "mpv_client_api_version", api.client_api_version)
        && resolve(library, "mpv_error_string", api.error_string) && resolve(library, "mpv_free", api.free)
        && resolve(library, "mpv_create", api.create) && resolve(library, "mpv_initialize", api.initialize)
        && resolve(library, "mpv_terminate_destroy", api.terminate_destroy)
        && resolve(library, "mpv_free_node_contents", api.free_node_contents)
        && resolve(library, "mpv_set_option_string", api.set_option_string)
        && resolve(library, "mpv_command", api.command) && resolve(library, "mpv_command_async", api.command_async)
        && resolve(library, "mpv_command_ret", api.command_ret)
        && resolve(library, "mpv_set_property", api.set_property)
        && resolve(library, "mpv_set_property_string", api.set_property_string)
        && resolve(library, "mpv_get_property", api.get_property)
        && resolve(library, "mpv_get_property_string", api.get_property_string)
        && resolve(library, "mpv_set_property_async", api.set_property_async)
        && resolve(library, "mpv_get_property_async", api.get_property_async)
        && resolve(library, "mpv_observe_property", api.observe_property)
        && resolve(library, "mpv_wait_event", api.wait_event)
        && resolve(library, "mpv_set_wakeup_callback", api.set_wakeup_callback)
        && resolve(library, "mpv_render_context_create", api.render_context_create)
        && resolve(library, "mpv_render_context_set_update_callback", api.render_context_set_update_callback)
        && resolve(library, "mpv_render_context_render", api.render_context_render)
        && resolve(library, "mpv_render_context_free", api.render_context_free);
    if (!all) {
        qCWarning(lcMpvLibrary).noquote().nospace() << "[Playback] libmpv lacks a client-API function";
        // Only the local table points into the library at this moment, so it can be closed again.
        dlclose(library);
        return;
    }
    // The library stays open for the life of the process: players end on worker threads at any time.
    g_api = api;
    // Raised after the table is copied: a thread that reads true here also sees every pointer
    // filled in.
    g_loaded = true;
}

} // namespace

namespace services::mpvlib {

// Callers arriving during the first call wait in call_once until open() has returned, so the flag
// read afterwards is final.
bool load()
{
    std::call_once(g_once, open);
    return g_loaded;
}

bool loaded()
{
    return g_loaded;
}

} // namespace services::mpvlib

// The client API as the player calls it. Until libmpv is open only mpv_client_api_version and mpv_create
// open it; every other call needs a handle, which only an open library gives.
extern "C" {

// The C linkage gives these definitions the very names the libmpv headers declare, so code
// including those headers links to them unchanged. The 0 given without a library is below any real
// version, which makes the 2.0 check in ensureMediaEngine() fail.
unsigned long mpv_client_api_version(void)
{
    return services::mpvlib::load() ? g_api.client_api_version() : 0;
}

const char *mpv_error_string(int error)
{
    // The fallback is a string literal: like libmpv's own error texts, it is not to be freed.
    return services::mpvlib::load() ? g_api.error_string(error) : "libmpv is not available";
}

void mpv_free(void *data)
{
    if (services::mpvlib::load())
        g_api.free(data);
}

mpv_handle *mpv_create(void)
{
    // libmpv also returns null when it cannot create a handle, so MpvCore::create() covers both
    // cases with one check.
    return services::mpvlib::load() ? g_api.create() : nullptr;
}

int mpv_initialize(mpv_handle *ctx)
{
    // MPV_ERROR_UNINITIALIZED is negative like libmpv's other error codes, so a caller's "< 0" or
    // ">= 0" test treats a missing library as an ordinary failure.
    return services::mpvlib::load() ? g_api.initialize(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_terminate_destroy(mpv_handle *ctx)
{
    if (services::mpvlib::load())
        g_api.terminate_destroy(ctx);
}

void mpv_free_node_contents(mpv_node *node)
{
    if (services::mpvlib::load())
        g_api.free_node_contents(node);
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    return services::mpvlib::load() ? g_api.set_option_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command(mpv_handle *ctx, const char **args)
{
    return services::mpvlib::load() ? g_api.command(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_ret(mpv_handle *ctx, const char **args, mpv_node *result)
{
    return services::mpvlib::load() ? g_api.command_ret(ctx, args, result) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_async(mpv_handle *ctx, uint64_t reply_userdata, const char **args)
{
    // MpvCore::command() passes a negative result to refused(), which still gives the caller a
    // failed reply.
    return services::mpvlib::load() ? g_api.command_async(ctx, reply_userdata, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    return services::mpvlib::load() ? g_api.set_property(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data)
{
    return services::mpvlib::load() ? g_api.set_property_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    return services::mpvlib::load() ? g_api.get_property(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

char *mpv_get_property_string(mpv_handle *ctx, const char *name)
{
    // The string is allocated by libmpv and has to go back through mpv_free(), not the C library's
    // free().
    return services::mpvlib::load() ? g_api.get_property_string(ctx, name) : nullptr;
}

int mpv_set_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format, void *data)
{
    return services::mpvlib::load() ? g_api.set_property_async(ctx, reply_userdata, name, format, data)
                                    : MPV_ERROR_UNINITIALIZED;
}

int mpv_get_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format)
{
    return services::mpvlib::load() ? g_api.get_property_async(ctx, reply_userdata, name, format)
                                    : MPV_ERROR_UNINITIALIZED;
}

int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format)
{
    return services::mpvlib::load() ? g_api.observe_property(mpv, reply_userdata, name, format)
                                    : MPV_ERROR_UNINITIALIZED;
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    // Without a library there is no event object at all, not even one of type MPV_EVENT_NONE;
    // MpvCore::drain() tests for both.
    return services::mpvlib::load() ? g_api.wait_event(ctx, timeout) : nullptr;
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    if (services::mpvlib::load())
        g_api.set_wakeup_callback(ctx, cb, d);
}

int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    return services::mpvlib::load() ? g_api.render_context_create(res, mpv, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback, void *callback_ctx)
{
    if (services::mpvlib::load())
        g_api.render_context_set_update_callback(ctx, callback, callback_ctx);
}

int mpv_render_context_render(mpv_render_context *ctx, mpv_render_param *params)
{
    return services::mpvlib::load() ? g_api.render_context_render(ctx, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_free(mpv_render_context *ctx)
{
    if (services::mpvlib::load())
        g_api.render_context_free(ctx);
}

} // extern "C"
