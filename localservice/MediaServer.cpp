/*
 * Serves HTTPS on the loopback address for media downloads with signed addresses, address signing,
 * one-time uploads and sign-on codes. An accept thread hands each connection to a detached thread
 * of its own, which does the TLS handshake, reads one request, routes it to a handler and writes
 * one answer before closing. Handlers that need a user look up the bearer token under the store
 * lock. Connections and upload slots share `m_mutex`, while media files live in one flat
 * directory. `start` must succeed before requests are taken, and `stop` waits for the running
 * connections before it frees what they use.
 */
#include "localservice/MediaServer.h"

#include "localservice/LocalService.h"
#include "localservice/RequestLog.h"
#include "localservice/Secrets.h"
#include "localservice/Store.h"

#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace localservice {

namespace {

// The stored picture of a size variant: "photo_512.jpg" → "photo.jpg" for the JPEG and PNG sizes 160 and 512;
// any other name is itself.
std::string fullSizeName(const std::string &name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    // Lower-cased for the comparison only: "photo_512.JPG" gives "photo.JPG", with the extension's
    // own case kept.
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != "jpg" && ext != "jpeg" && ext != "png")
        return name;
    // For "photo_512.jpg" the dot is at 9 and the suffix has 4 characters, so the comparison
    // starts at 5 and "photo" remains. `dot > n` asks for at least one character before the
    // suffix: "_512.jpg" stays as it is.
    for (const char *size : {"_160", "_512"}) {
        const std::size_t n = std::strlen(size);
        if (dot > n && name.compare(dot - n, n, size) == 0)
            return name.substr(0, dot - n) + name.substr(dot);
    }
    return name;
}

// Compared before each further read, so a head that is complete after the last read is still
// accepted when it is somewhat longer than this.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// Set on each accepted socket for receiving and sending. A read that runs out of time comes back
// from `Tls::read` as 0, which ends the request without an answer.
constexpr int kReceiveTimeoutSeconds = 10;

// A stored media file name: letters, digits, ".", "_" and "-", no "..", 1 to 128 characters.
bool safeName(const std::string &name)
{
    // The accepted characters include no slash, so a name that passes, joined to the media
    // directory, is an entry directly inside it. A leading dot is refused as well, which rules out
    // hidden files.
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos || name.front() == '.')
        return false;
    return std::all_of(
        name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Keeps the case of the extension, while the keys of `contentTypeFor` are lower case. Names made
// by `uploadSlot` already have a lower-case extension.
std::string extensionOf(const std::string &name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string contentTypeFor(const std::string &ext)
{
    // Built once on first use and only read afterwards, so the connection threads can share it
    // without a lock.
    static const std::map<std::string, std::string> kTypes = {{"png", "image/png"}, {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"webp", "image/webp"}, {"mp4", "video/mp4"},
        {"m4a", "audio/mp4"}, {"ogg", "audio/ogg"}, {"mp3", "audio/mpeg"}, {"json", "application/json"}};
    const auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// The value of `key` in a query ("a=1&b=2"), or nothing.
std::optional<std::string> queryValue(const std::string &query, const std::string &key)
{
    std::stringstream in(query);
    for (std::string part; std::getline(in, part, '&');) {
        // The key must be followed by "=": for the key "e", the part "e=" gives an empty string,
        // while "e" alone or "ext=1" is passed over. The first match wins, and the value is
        // returned without percent-decoding.
        if (part.size() > key.size() && part.compare(0, key.size() + 1, key + "=") == 0)
            return part.substr(key.size() + 1);
    }
    return std::nullopt;
}

MediaServer::Answer jsonAnswer(int status, const nlohmann::json &body)
{
    return {status, "application/json", body.dump(), {}};
}

MediaServer::Answer errorAnswer(int status, const std::string &error)
{
    return jsonAnswer(status, {{"error", error}});
}

std::string statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 416:
        return "Range Not Satisfiable";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    default:
        return "Error";
    }
}

// Adds one PNG chunk: length, type, data, checksum. The length counts the data alone, but the
// checksum covers type and data, so the empty IEND chunk has length 0 and a checksum over its four
// type letters.
void appendChunk(std::string &png, const char *type, const std::string &data)
{
    const auto be32 = [&png](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(char((v >> shift) & 0xFF));
    };
    be32(std::uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

// A square RGB picture of a diagonal gradient between two colours, as PNG bytes.
std::string gradientPng(int side, std::array<int, 3> from, std::array<int, 3> to)
{
    std::string raw;
    // One filter byte and three colour bytes per pixel in each row: a side of 96 takes 96 * 289 =
    // 27744 bytes.
    raw.reserve(std::size_t(side) * (1 + 3 * std::size_t(side)));
    for (int y = 0; y < side; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < side; ++x) {
            // Runs from 0 in the top left corner to 1 in the bottom right one: for a side of 96
            // the last pixel gives (95 + 95) / 190. The side must be at least 2, or the divisor is
            // 0.
            const double t = double(x + y) / double(2 * side - 2);
            for (int c = 0; c < 3; ++c)
                raw.push_back(char(int(from[std::size_t(c)] + t * (to[std::size_t(c)] - from[std::size_t(c)]))));
        }
    }
    // The buffer starts at the worst-case size; `compress` then stores the real length in
    // `packedSize`, and the resize below cuts the unused rest.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
            uLong(raw.size()))
        != Z_OK)
        throw std::runtime_error("cannot compress a picture");
    packed.resize(packedSize);
    std::string header;
    for (int shift = 24; shift >= 0; shift -= 8)
        header.push_back(char((side >> shift) & 0xFF));
    // The picture is square, so the same four big-endian bytes serve as width and height. The
    // length 5 is given explicitly because the literal contains zero bytes, at which the string
    // would otherwise end.
    header = header + header + std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

void writeFileAtomically(const std::filesystem::path &file, const std::string &bytes)
{
    // The bytes go to a neighbouring ".part" file that is then renamed over the target, so a
    // reader opening the final name doesn't find a half-written file. Being in the same directory
    // keeps the rename within one file system.
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushed before the check, so that a write error still held back in the buffer is
        // noticed. The block closes the stream before the rename.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, file);
}

// Reads and writes one TLS connection.
class Tls
{
public:
    // Borrows the socket: freeing the SSL object leaves `fd` open, and the connection's thread
    // closes it after `serve` returns. When `SSL_new` fails, `accept` reports false, so `read` and
    // `write` must only follow a successful `accept`.
    Tls(SSL_CTX *ctx, int fd)
        : m_ssl(SSL_new(ctx))
    {
        if (m_ssl)
            SSL_set_fd(m_ssl, fd);
    }
    ~Tls()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }
    bool accept() { return m_ssl && SSL_accept(m_ssl) == 1; }
    // Up to `n` bytes; 0 at the end or on an error.
    int read(char *buffer, int n) { return std::max(0, SSL_read(m_ssl, buffer, n)); }
    bool write(const std::string &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // At most 1 MiB per call, which keeps the length within an `int` however large the
            // answer is.
            const int n
                = SSL_write(m_ssl, bytes.data() + done, int(std::min<std::size_t>(bytes.size() - done, 1 << 20)));
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

private:
    SSL *m_ssl;
};

// Reads a request: nothing on a malformed one, one whose head or body is too large, or a stalled client.
std::optional<MediaServer::Request> readRequest(Tls &tls, MediaServer::Answer &refusal)
{
    // There are two ways to return nothing. With `refusal` filled in, `serve` sends it; with
    // `refusal` untouched (the client closed, failed or stalled), its status stays 0 and the
    // connection ends silently.
    std::string data;
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHeaderBytes) {
            refusal = errorAnswer(400, "header too large");
            return std::nullopt;
        }
        const int n = tls.read(buffer, sizeof buffer);
        if (n == 0)
            return std::nullopt;
        data.append(buffer, std::size_t(n));
    }
    MediaServer::Request request;
    std::stringstream head(data.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::stringstream first(line);
    std::string version;
    first >> request.method >> request.target >> version;
    if (request.method.empty() || request.target.empty() || request.target.front() != '/'
        || version.rfind("HTTP/1.", 0) != 0) {
        refusal = errorAnswer(400, "bad request line");
        return std::nullopt;
    }
    // Names are stored in lower case, so handlers look them up that way. A repeated header keeps
    // its last value, and a line without a colon is skipped.
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        // For a value of blanks only, the search finds nothing and the erase empties the whole
        // string.
        value.erase(0, value.find_first_not_of(" \t"));
        request.headers[name] = value;
    }
    // The body's end is found by Content-Length alone, so a request that uses a transfer encoding
    // is refused instead of being misread.
    if (request.headers.count("transfer-encoding")) {
        refusal = errorAnswer(400, "chunked bodies are not taken");
        return std::nullopt;
    }
    std::size_t length = 0;
    if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
        try {
            std::size_t used = 0;
            // `used` catches trailing characters: "12x" converts to 12 with 2 of 3 characters used
            // and is refused. Without the header the length stays 0 and the body is empty.
            length = std::stoul(it->second, &used);
            if (used != it->second.size())
                throw std::invalid_argument("length");
        } catch (const std::exception &) {
            refusal = errorAnswer(400, "bad content length");
            return std::nullopt;
        }
    }
    // The limit depends on the method and is applied to the declared length, so an oversized body
    // is refused before the rest of it is read into memory.
    const std::size_t cap = request.method == "PUT" ? MediaServer::kMaxUploadBytes : MediaServer::kMaxRequestBodyBytes;
    if (length > cap) {
        refusal = errorAnswer(413, "too large");
        return std::nullopt;
    }
    // The reads for the head may already have brought the start of the body, so only the remainder
    // is read here.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        const int n = tls.read(buffer, int(std::min<std::size_t>(sizeof buffer, length - request.body.size())));
        if (n == 0)
            return std::nullopt;
        request.body.append(buffer, std::size_t(n));
    }
    // Drops bytes past the declared length that arrived together with the head. A connection
    // carries one request, so they are not kept for another.
    request.body.resize(length);
    return request;
}

} // namespace

// The signing key is random for each server object, so addresses signed by an earlier run no
// longer open after a restart and must be signed again.
MediaServer::MediaServer(LocalService &service, std::filesystem::path mediaDir)
    : m_service(service)
    , m_dir(std::move(mediaDir))
    , m_signKey(secrets::randomHex(32))
{ }

// Also covers a `start` that threw halfway: `stop` releases whichever of the thread, socket and
// TLS context exist, and running it a second time does no harm.
MediaServer::~MediaServer()
{
    stop();
}

// Sets up the TLS context, then the socket, and the accept thread last, when everything it reads
// is in place. On a failure it throws and leaves what it has made in the members for `stop` to
// release.
void MediaServer::start(int port, const std::string &certPem, const std::string &keyPem)
{
    std::filesystem::create_directories(m_dir);
    m_ctx = SSL_CTX_new(TLS_server_method());
    if (!m_ctx)
        throw std::runtime_error("cannot make a TLS context");
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    BIO *certBio = BIO_new_mem_buf(certPem.data(), int(certPem.size()));
    X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO *keyBio = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // The context takes its own references to the certificate and key, so both are freed below
    // whether or not loading worked. The last check confirms that the key belongs to the
    // certificate.
    const bool loaded = cert && key && SSL_CTX_use_certificate(m_ctx, cert) == 1
        && SSL_CTX_use_PrivateKey(m_ctx, key) == 1 && SSL_CTX_check_private_key(m_ctx) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!loaded)
        throw std::runtime_error("cannot load the certificate for HTTPS");

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    // Bound to loopback, so only programs on this machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // With port 0 the system picks a free port on bind; `getsockname` writes the real one back
    // into `address`, from where `m_port` takes it.
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 64) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("cannot listen for HTTPS on 127.0.0.1:" + std::to_string(port));
    m_port = ntohs(address.sin_port);
    // Cleared before the thread starts, or the accept loop would end at once after an earlier
    // `stop`.
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void MediaServer::stop()
{
    // The order matters. Joining the accept thread first means no connection can be added any
    // more; then the open ones are woken and waited for; only then are the socket and the TLS
    // context, which the connection threads use, released.
    m_stopping = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        std::unique_lock lock(m_mutex);
        // `shutdown` makes blocked reads and writes return but leaves the descriptor to its
        // thread, which closes it itself.
        for (const int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
        // Waiting lets go of `m_mutex`, which the ending threads need to count themselves out.
        m_idle.wait(lock, [this] { return m_active == 0; });
    }
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    if (m_ctx)
        SSL_CTX_free(m_ctx);
    m_ctx = nullptr;
}

void MediaServer::acceptLoop()
{
    while (!m_stopping) {
        // Waits at most 100 ms at a time, so that the loop sees `m_stopping` soon even when nobody
        // connects.
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Set before the thread starts, so the limits already hold during the TLS handshake.
        timeval timeout{kReceiveTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        {
            // Counted before its thread exists; otherwise `stop` could see no active connection
            // and free the context just ahead of the new thread.
            const std::lock_guard lock(m_mutex);
            m_open.insert(fd);
            ++m_active;
        }
        // Nobody joins this thread; `m_active` stands in for a join, and the last one to finish
        // wakes `stop`.
        std::thread([this, fd] {
            serve(fd);
            const std::lock_guard lock(m_mutex);
            // Removed and closed under the same lock, so `stop` can't shut down a descriptor
            // number that the system has since given to another socket.
            m_open.erase(fd);
            ::close(fd);
            if (--m_active == 0)
                m_idle.notify_all();
        }).detach();
    }
}

void MediaServer::serve(int fd)
{
    Tls tls(m_ctx, fd);
    if (!tls.accept())
        return;
    Answer answer{0, {}, {}, {}}; // status 0: no answer (the client went away or stalled)
    std::optional<Request> request;
    // An exception that left this detached thread would end the whole program, so it becomes a 500
    // answer here.
    try {
        request = readRequest(tls, answer);
        if (request)
            answer = handle(*request);
    } catch (const std::exception &) {
        answer = errorAnswer(500, "internal error");
    }
    if (answer.status == 0)
        return;
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + statusText(answer.status) + "\r\n";
    // `extraHeaders` is inserted as it is, so each line in it must end with "\r\n".
    head += "Content-Type: " + answer.contentType + "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n"
        + answer.extraHeaders + "Connection: close\r\n\r\n";
    if (tls.write(head))
        tls.write(answer.body);
}

MediaServer::Answer MediaServer::handle(const Request &request)
{
    const auto question = request.target.find('?');
    // Without a "?" the position is `npos` and the path is the whole target.
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    Answer answer;
    const auto range = request.headers.find("range");
    // Routes by path first and method second: a known path with the wrong method gets 405, an
    // unknown path 404.
    if (path.rfind("/media/", 0) == 0)
        answer = request.method == "GET"
            ? getMedia(path.substr(7), query, range == request.headers.end() ? std::string() : range->second)
            : errorAnswer(405, "method");
    else if (path == "/gifs/search" || path == "/gifs/trending")
        answer = request.method == "GET" ? gifPage(request, path == "/gifs/search", query) : errorAnswer(405, "method");
    else if (path == "/media-sign")
        answer = request.method == "POST" ? signPaths(request) : errorAnswer(405, "method");
    else if (path == "/upload-url")
        answer = request.method == "POST" ? uploadSlot(request) : errorAnswer(405, "method");
    else if (path.rfind("/upload/", 0) == 0)
        answer = request.method == "PUT" ? putUpload(path.substr(8), request) : errorAnswer(405, "method");
    else if (path == "/admin/panel/api/mint-sso")
        answer = request.method == "POST" ? mintSso(request) : errorAnswer(405, "method");
    else if (path == "/admin/panel/api/redeem-sso")
        answer = request.method == "POST" ? redeemSso(request) : errorAnswer(405, "method");
    else
        answer = errorAnswer(404, "not found");
    // Logs the path without its query, which is where media signatures are carried.
    printLine("https " + request.method + " " + path + " " + std::to_string(answer.status));
    return answer;
}

std::string MediaServer::signatureOf(const std::string &name, std::int64_t expiry) const
{
    // Name and expiry are both hashed together with the key, so changing either one in an address
    // invalidates its signature. The first 32 hex digits are kept.
    return secrets::sha256Hex(m_signKey + "|" + name + "|" + std::to_string(expiry)).substr(0, 32);
}

bool MediaServer::signatureValid(const std::string &name, const std::string &query, std::int64_t now) const
{
    const auto e = queryValue(query, "e");
    const auto s = queryValue(query, "s");
    // At most 18 digits always fit into 64 bits, so the conversion below can't throw.
    if (!e || !s || e->empty() || e->size() > 18
        || !std::all_of(e->begin(), e->end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const std::int64_t expiry = std::stoll(*e);
    // An address is already expired in the very second of its expiry.
    return expiry > now && secrets::equalSecret(*s, signatureOf(name, expiry));
}

std::string MediaServer::sign(const std::string &mediaPath, std::int64_t nowSeconds) const
{
    // Looks for "/media/" anywhere, so a full address works as well as a bare path. The result is
    // always a bare path, and it is empty when there is no acceptable name to sign.
    const auto at = mediaPath.find("/media/");
    if (at == std::string::npos)
        return {};
    const std::string rest = mediaPath.substr(at + 7);
    const auto question = rest.find('?');
    const std::string name = rest.substr(0, question);
    if (!safeName(name))
        return {};
    const std::string query = question == std::string::npos ? std::string() : rest.substr(question + 1);
    const std::int64_t expiry = nowSeconds + kSignatureSeconds;
    std::string out = "/media/" + name + "?";
    // Only `v` is carried over; an old `e` and `s` are dropped, so a signed path can be signed
    // again. "/media/a.jpg?v=3&e=1&s=x" becomes "/media/a.jpg?v=3&" with a new `e` and `s`.
    if (const auto v = queryValue(query, "v"))
        out += "v=" + *v + "&";
    return out + "e=" + std::to_string(expiry) + "&s=" + signatureOf(name, expiry);
}

MediaServer::Answer MediaServer::getMedia(const std::string &name, const std::string &query, const std::string &range)
{
    if (!safeName(name))
        return errorAnswer(404, "not found");
    // A size variant ("photo_512.jpg") is one of its picture's forms: the picture's signature opens it, and while
    // no scaled copy is stored the picture itself answers, so one signed address costs one request.
    const std::string full = fullSizeName(name);
    const std::int64_t now = Store::nowSeconds();
    // The second check runs only for a size variant, where `full` differs from `name`.
    if (!signatureValid(name, query, now) && (full == name || !signatureValid(full, query, now)))
        return errorAnswer(403, "signature");
    std::ifstream in(m_dir / name, std::ios::binary);
    if (!in && full != name)
        in.open(m_dir / full, std::ios::binary);
    if (!in)
        return errorAnswer(404, "not found");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Answer whole{200, contentTypeFor(extensionOf(name)), bytes.str(), "Accept-Ranges: bytes\r\n"};
    if (range.empty())
        return whole;
    // One range "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else is answered with the whole file.
    const std::size_t size = whole.body.size();
    if (range.rfind("bytes=", 0) != 0 || range.find(',') != std::string::npos)
        return whole;
    const std::string bounds = range.substr(6);
    const auto dash = bounds.find('-');
    // Up to 18 digits, so `stoull` below can't overflow.
    const auto digits = [](const std::string &t) {
        return !t.empty() && t.size() < 19
            && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (dash == std::string::npos)
        return whole;
    const std::string a = bounds.substr(0, dash);
    const std::string b = bounds.substr(dash + 1);
    std::size_t first = 0;
    // For an empty file both ends are 0, and the check `first >= size` below then answers 416.
    std::size_t last = size == 0 ? 0 : size - 1;
    if (a.empty()) {
        if (!digits(b))
            return whole;
        // The last n bytes: "bytes=-500" of a 2000-byte file gives 1500 to 1999. A tail longer
        // than the file means all of it, and "bytes=-0" sets `first` to the size and ends in 416.
        const std::size_t tail = std::stoull(b);
        if (tail == 0)
            first = size;
        else
            first = tail >= size ? 0 : size - tail;
    } else {
        if (!digits(a) || (!b.empty() && !digits(b)))
            return whole;
        first = std::stoull(a);
        // An end past the file is cut to the last byte: "bytes=1500-9999" of 2000 bytes gives 1500
        // to 1999.
        if (!b.empty())
            last = std::min<std::size_t>(std::stoull(b), last);
    }
    if (first >= size || first > last) {
        Answer refused = errorAnswer(416, "range");
        refused.extraHeaders = "Content-Range: bytes */" + std::to_string(size) + "\r\n";
        return refused;
    }
    // Both ends are inclusive, hence the + 1: 1500 to 1999 is 500 bytes.
    Answer part{206, whole.contentType, whole.body.substr(first, last - first + 1), {}};
    part.extraHeaders = "Accept-Ranges: bytes\r\nContent-Range: bytes " + std::to_string(first) + "-"
        + std::to_string(last) + "/" + std::to_string(size) + "\r\n";
    return part;
}

// Gives an empty string both without the header and for a token that belongs to nobody. It takes
// the store lock itself, so it must not be called with that lock held.
std::string MediaServer::callerOf(const Request &request)
{
    const auto it = request.headers.find("authorization");
    if (it == request.headers.end())
        return {};
    const std::lock_guard lock(m_service.store().mutex());
    const std::optional<Caller> caller = m_service.callerForHeaderLocked(it->second);
    return caller ? caller->userId : std::string();
}

MediaServer::Answer MediaServer::mintSso(const Request &request)
{
    std::string userId;
    {
        const auto it = request.headers.find("authorization");
        if (it == request.headers.end())
            return errorAnswer(401, "unauthenticated");
        // Finding the caller and checking the staff flag happen under one lock, so both see the
        // same state. Only the id is copied out, and the code is minted after the lock is
        // released.
        const std::lock_guard lock(m_service.store().mutex());
        const std::optional<Caller> caller = m_service.callerForHeaderLocked(it->second);
        if (!caller)
            return errorAnswer(401, "unauthenticated");
        Account *account = m_service.store().state().account(caller->userId);
        if (!account || !account->staffAdmin)
            return errorAnswer(403, "not a staff administrator");
        userId = caller->userId;
    }
    // The code goes only into the answer's body, which is never logged.
    return jsonAnswer(200, {{"code", m_signOn.mint(userId, Store::nowSeconds())}});
}

MediaServer::Answer MediaServer::redeemSso(const Request &request)
{
    // Parsing without exceptions turns broken JSON into a value that is not an object, so the
    // client gets a 400 instead of the 500 that `serve` makes of an exception.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string())
        return errorAnswer(400, "code");
    // The code alone names the user here; no authorization header is read.
    const std::optional<std::string> userId = m_signOn.redeem(body["code"].get<std::string>(), Store::nowSeconds());
    if (!userId)
        return errorAnswer(401, "code spent, unknown or expired");
    return jsonAnswer(200, {{"userId", *userId}});
}

MediaServer::Answer MediaServer::signPaths(const Request &request)
{
    if (callerOf(request).empty())
        return errorAnswer(401, "unauthenticated");
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("paths") || !body["paths"].is_array() || body["paths"].size() > 100)
        return errorAnswer(400, "paths");
    const std::int64_t now = Store::nowSeconds();
    nlohmann::json out = nlohmann::json::array();
    for (const auto &path : body["paths"]) {
        if (!path.is_string())
            return errorAnswer(400, "paths");
        const std::string signed_ = sign(path.get<std::string>(), now);
        // A path that can't be signed goes back unchanged, so the answer has as many entries as
        // the request, in the same order. A non-string entry refuses the whole list.
        out.push_back(signed_.empty() ? path.get<std::string>() : signed_);
    }
    return jsonAnswer(200, {{"paths", out}});
}

MediaServer::Answer MediaServer::uploadSlot(const Request &request)
{
    const std::string userId = callerOf(request);
    if (userId.empty())
        return errorAnswer(401, "unauthenticated");
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("ext") || !body["ext"].is_string() || !body.contains("size")
        || !body["size"].is_number_integer())
        return errorAnswer(400, "ext and size");
    std::string ext = body["ext"].get<std::string>();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext.empty() || ext.size() > 8
        || !std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); }))
        return errorAnswer(400, "ext");
    if (refusedExtension(ext))
        return errorAnswer(400, "ext refused");
    const std::int64_t size = body["size"].get<std::int64_t>();
    // Checked before the cast below, which would turn a negative size into a huge one.
    if (size <= 0)
        return errorAnswer(400, "size");
    if (std::uint64_t(size) > kMaxUploadBytes)
        return errorAnswer(413, "too large");
    Slot slot;
    const std::string id = secrets::randomHex(16);
    slot.name = id + "." + ext;
    slot.userId = userId;
    slot.contentType = contentTypeFor(ext);
    // The declared size is checked only in this method; `putUpload` measures the real body against
    // this limit.
    slot.maxBytes = kMaxUploadBytes;
    slot.expiresAt = Store::nowSeconds() + kSlotSeconds;
    nlohmann::ordered_json answer = {{"uploadUrl", baseUrl() + "/upload/" + id}, {"path", "/media/" + slot.name},
        {"contentType", slot.contentType}, {"maxBytes", slot.maxBytes}};
    {
        const std::lock_guard lock(m_mutex);
        const std::int64_t now = Store::nowSeconds();
        // Expired slots are cleared whenever a new one is made, so no timer is needed. Until then
        // they stay in the map, which is why `putUpload` checks the expiry too.
        std::erase_if(m_slots, [now](const auto &entry) { return entry.second.expiresAt <= now; });
        m_slots[id] = std::move(slot);
    }
    return {200, "application/json", answer.dump(), {}};
}

MediaServer::Answer MediaServer::putUpload(const std::string &id, const Request &request)
{
    Slot slot;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_slots.find(id);
        if (it == m_slots.end() || it->second.expiresAt <= Store::nowSeconds())
            return errorAnswer(404, "no such upload slot");
        // Copied, because the entry is erased before the file is written. The refusals below leave
        // the slot in place, so the client can try again until it expires.
        slot = it->second;
        if (request.body.empty() || request.body.size() > slot.maxBytes)
            return errorAnswer(request.body.empty() ? 400 : 413, "size");
        const auto type = request.headers.find("content-type");
        // An exact comparison: the client must send back the `contentType` it got with the slot,
        // without added parameters.
        if (type == request.headers.end() || type->second != slot.contentType)
            return errorAnswer(400, "content type");
        // Erased under the lock that found it, so of two simultaneous PUTs only one gets through.
        // If writing the file then fails, the slot is spent and a new one is needed.
        m_slots.erase(it); // one PUT per slot
    }
    // Written after the lock is released, so a large file doesn't hold up other connections.
    writeFileAtomically(m_dir / slot.name, request.body);
    return jsonAnswer(200, {{"path", "/media/" + slot.name}});
}

std::string MediaServer::seededAvatarPath(const std::string &userId)
{
    // Must match the file name that `seedAvatars` writes.
    return "/media/avatar_" + userId + ".png";
}

void MediaServer::seedAvatars(const std::filesystem::path &mediaDir)
{
    std::filesystem::create_directories(mediaDir);
    struct Seeded
    {
        const char *userId;
        std::array<int, 3> from, to;
    };
    const Seeded seeded[] = {{"u1", {124, 92, 255}, {91, 59, 232}}, {"u2", {43, 196, 138}, {20, 148, 106}},
        {"u3", {255, 111, 168}, {217, 64, 126}}};
    for (const Seeded &one : seeded) {
        const auto file = mediaDir / ("avatar_" + std::string(one.userId) + ".png");
        // An existing picture is kept, so seeding again doesn't replace it.
        if (!std::filesystem::exists(file))
            writeFileAtomically(file, gradientPng(96, one.from, one.to));
    }
}

} // namespace localservice
