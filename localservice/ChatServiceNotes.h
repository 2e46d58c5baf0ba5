#pragma once

#include "localservice/State.h"

#include <grpcpp/support/status.h>

namespace talvik {
class Message;
class SendRequest;
} // namespace talvik

namespace localservice {

// Voice and round notes of sent messages: checked and stored with the message, kept in the store's JSON and
// shown in the message's view.
bool hasNote(const talvik::SendRequest &req);
// The request's note into `message`; INVALID_ARGUMENT for a note that does not name an upload of this service.
grpc::Status takeNote(const talvik::SendRequest &req, StoredMessage &message);
void noteToJson(const StoredMessage &m, Json &j);
void noteFromJson(const Json &j, StoredMessage &m);
void addNoteView(const StoredMessage &m, talvik::Message &out);
// The chat list's preview of a message with a note and no text; empty for any other.
std::string notePreview(const StoredMessage &m);

} // namespace localservice
