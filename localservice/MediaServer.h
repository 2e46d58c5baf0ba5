#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "StaffSignOn.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace localservice {

class LocalService;

// The HTTPS side of the service beside the gRPC server: media files under "/media/<name>" (only with a valid
// signature), "/media-sign" and "/upload-url" for signed-in callers, and the PUT of an upload slot. One
// request per connection; every answer closes it. Media downloads take one byte range ("Range: bytes=a-b"), so
// videos can seek; "/gifs/search" and "/gifs/trending" page through a small seeded catalogue of GIF files.
// A staff administrator's session mints a single sign-on code of the web panel at "/admin/panel/api/mint-sso";
// the panel spends it at "/admin/panel/api/redeem-sso".
class MediaServer
{
public:
    static constexpr std::int64_t kSignatureSeconds = 3600;
    static constexpr std::int64_t kSlotSeconds = 600;
    static constexpr std::size_t kMaxUploadBytes = 128 * 1024 * 1024;
    static constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024; // of a JSON request

    MediaServer(LocalService &service, std::filesystem::path mediaDir);
    ~MediaServer();

    // Listens on 127.0.0.1:port (0 picks one) with the service's certificate. Throws std::runtime_error.
    void start(int port, const std::string &certPem, const std::string &keyPem);
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }

    // A signed form of a media path ("/media/<name>[?v=..]"), valid for kSignatureSeconds; empty for a bad path.
    std::string sign(const std::string &mediaPath, std::int64_t nowSeconds) const;

    // Writes the seeded accounts' avatars (small generated pictures) when they are missing.
    static void seedAvatars(const std::filesystem::path &mediaDir);
    // The stored media path of a seeded account's avatar.
    static std::string seededAvatarPath(const std::string &userId);
    // Writes the GIF catalogue's files (small animated GIFs) when they are missing.
    static void seedGifs(const std::filesystem::path &mediaDir);
    // Upload extensions refused with 400 (programs and scripts).
    static bool refusedExtension(const std::string &ext);

    struct Answer
    {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::string extraHeaders; // whole header lines, each ending in "\r\n"
    };
    struct Request
    {
        std::string method;
        std::string target; // path and query
        std::map<std::string, std::string> headers; // names lower-cased
        std::string body;
    };
    // One request's answer (the handler of every connection; tests call it directly too).
    Answer handle(const Request &request);

private:
    struct Slot
    {
        std::string name;
        std::string userId;
        std::string contentType;
        std::size_t maxBytes = 0;
        std::int64_t expiresAt = 0;
    };

    void acceptLoop();
    void serve(int fd);
    Answer getMedia(const std::string &path, const std::string &query, const std::string &range = {});
    Answer gifPage(const Request &request, bool search, const std::string &query);
    Answer signPaths(const Request &request);
    Answer uploadSlot(const Request &request);
    Answer putUpload(const std::string &id, const Request &request);
    Answer mintSso(const Request &request);
    Answer redeemSso(const Request &request);
    bool signatureValid(const std::string &name, const std::string &query, std::int64_t now) const;
    std::string signatureOf(const std::string &name, std::int64_t expiry) const;
    std::string callerOf(const Request &request);

    LocalService &m_service;
    std::filesystem::path m_dir;
    std::string m_signKey;
    SSL_CTX *m_ctx = nullptr;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::mutex m_mutex; // the slots and the connections
    std::map<std::string, Slot> m_slots;
    StaffSignOn m_signOn;
    std::set<int> m_open; // sockets of connections being served
    int m_active = 0;
    std::condition_variable m_idle;
};

} // namespace localservice
