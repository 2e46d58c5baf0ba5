#pragma once

#include <grpcpp/support/status.h>

#include <cstddef>
#include <string>

namespace localservice {

// Sizes the service accepts; anything larger is refused with INVALID_ARGUMENT and changes nothing.
namespace limits {
inline constexpr std::size_t kText = 4096; // characters of a message, draft or edit
inline constexpr std::size_t kSticker = 64 * 1024; // a sticker text ("cst:" with inline SVG up to 48 KiB)
inline constexpr std::size_t kEmojiStatus = 2048; // characters of an emoji status
inline constexpr std::size_t kName = 64; // characters of a name
inline constexpr std::size_t kDescription = 255;
inline constexpr std::size_t kId = 128; // bytes of an id or token
inline constexpr std::size_t kEmail = 254;
inline constexpr std::size_t kQuery = 256;
inline constexpr std::size_t kEmoji = 32;
inline constexpr std::size_t kList = 100; // ids in one request
inline constexpr std::size_t kSettings = 64 * 1024; // bytes of the settings JSON
inline constexpr std::size_t kPasswordMin = 8;
inline constexpr std::size_t kPasswordMax = 72;
inline constexpr int kDefaultPage = 50;
inline constexpr int kMaxPage = 500;
inline constexpr std::size_t kAnswerBytes = 4 * 1024 * 1024; // one answer's messages, half the client's limit
inline constexpr std::size_t kPreviewBytes = 1024; // a chat's preview line and pinned quote
} // namespace limits

// Characters (code points) of a UTF-8 text.
inline std::size_t charCount(const std::string &text)
{
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
            ++count;
    }
    return count;
}

inline grpc::Status invalid(const std::string &message)
{
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, message);
}

// OK, or INVALID_ARGUMENT naming the field when it is missing (and required) or longer than `maxChars`.
inline grpc::Status checkField(const char *field, const std::string &value, std::size_t maxChars, bool required = true)
{
    if (required && value.empty())
        return invalid(std::string(field) + " is required");
    if (charCount(value) > maxChars)
        return invalid(std::string(field) + " is longer than " + std::to_string(maxChars) + " characters");
    return grpc::Status::OK;
}

} // namespace localservice
