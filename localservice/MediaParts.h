#pragma once

#include "localservice/State.h"

#include "chat.pb.h"

#include <grpcpp/support/status.h>

#include <string>

namespace localservice {

// The parts of a message beside its text and sticker: photo flag, media list, GIF, attachment card and poll.
bool hasParts(const talvik::SendRequest &request);
// OK, or INVALID_ARGUMENT naming what is wrong (too many files, a poll without question or options...).
grpc::Status checkParts(const talvik::SendRequest &request);
// The stored form of the request's parts (options get ids "o1", "o2"... when they come without; votes are
// dropped); empty when there are none.
std::string partsOf(const talvik::SendRequest &request);
// Adds the stored parts to a message as `viewerId` sees it (own votes are "me"; voter names only when the
// poll shows who voted).
void applyParts(State &state, talvik::Message &out, const StoredMessage &message, const std::string &viewerId);
// The chat-list line of a message with parts and no text ("📷 Фото", "GIF", "📊 <question>", "📎 Файл").
std::string partsPreview(const StoredMessage &message);

// The fixed translation table: the translation of `text` into `targetLang` and the language it is in.
struct Translation
{
    std::string text;
    std::string sourceLang;
};
Translation translateFixed(const std::string &text, const std::string &targetLang);

} // namespace localservice
