/*
 * Carries a voice or round note through the life of a message. takeNote checks the note of a send
 * request and fills the note fields of a StoredMessage; noteToJson and noteFromJson move those
 * fields to and from the store's JSON, and addNoteView copies them into the outgoing message. The
 * string noteKind, "voice", "circle" or empty for no note, decides what is written out and which
 * label notePreview gives.
 */
#include "localservice/ChatServiceNotes.h"

#include "localservice/Limits.h"

#include "chat.pb.h"

namespace localservice {

namespace {

constexpr std::size_t kMaxWave = 128;

grpc::Status badNote(const std::string &text)
{
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, text);
}

// A note names an upload of this service by its stored path.
bool uploadPath(const std::string &url)
{
    // rfind at position 0 can match only at the start, so this is a prefix test. Two dots in a row
    // are refused wherever they stand: "/media/../a" fails although its prefix fits, and so does
    // "/media/a..b".
    return url.rfind("/media/", 0) == 0 && url.size() <= limits::kText && url.find("..") == std::string::npos;
}

} // namespace

bool hasNote(const talvik::SendRequest &req)
{
    return req.has_voice() || req.has_circle();
}

// Each branch finishes its checks before its first write, so a refused note leaves `message`
// untouched. A request without a note is OK and changes nothing.
grpc::Status takeNote(const talvik::SendRequest &req, StoredMessage &message)
{
    if (req.has_voice() && req.has_circle())
        return badNote("a message carries one note");
    if (req.has_voice()) {
        const auto &v = req.voice();
        if (!uploadPath(v.url()))
            return badNote("the voice note is not an upload");
        if (v.dur().size() > 16 || v.wave_size() > int(kMaxWave))
            return badNote("the voice note is malformed");
        message.noteKind = "voice";
        message.noteUrl = v.url();
        message.noteDur = v.dur();
        // Values are clamped to 0..1 rather than refused: -0.2 is stored as 0 and 1.7 as 1.
        for (double w : v.wave())
            message.noteWave.push_back(w < 0 ? 0 : w > 1 ? 1 : w);
    } else if (req.has_circle()) {
        const auto &c = req.circle();
        if (!uploadPath(c.url()))
            return badNote("the round note is not an upload");
        if (c.dur().size() > 16 || c.shape().size() > 32)
            return badNote("the round note is malformed");
        message.noteKind = "circle";
        message.noteUrl = c.url();
        message.noteDur = c.dur();
        message.noteShape = c.shape().empty() ? "circle" : c.shape();
    }
    return grpc::Status::OK;
}

void noteToJson(const StoredMessage &m, Json &j)
{
    if (m.noteKind.empty())
        return;
    Json note = {{"kind", m.noteKind}, {"url", m.noteUrl}, {"dur", m.noteDur}};
    // Wave and shape are written only when filled; noteFromJson reads a missing key as empty.
    if (!m.noteWave.empty())
        note["wave"] = m.noteWave;
    if (!m.noteShape.empty())
        note["shape"] = m.noteShape;
    j["note"] = std::move(note);
}

void noteFromJson(const Json &j, StoredMessage &m)
{
    const auto it = j.find("note");
    if (it == j.end() || !it->is_object())
        return;
    // A key that is present but not a string makes value() throw; only a missing key gives the
    // default.
    m.noteKind = it->value("kind", "");
    m.noteUrl = it->value("url", "");
    m.noteDur = it->value("dur", "");
    m.noteShape = it->value("shape", "");
    if (const auto wave = it->find("wave"); wave != it->end() && wave->is_array())
        for (const auto &w : *wave)
            if (w.is_number())
                m.noteWave.push_back(w.get<double>());
}

void addNoteView(const StoredMessage &m, talvik::Message &out)
{
    if (m.noteKind == "voice") {
        auto *voice = out.mutable_voice();
        voice->set_url(m.noteUrl);
        voice->set_dur(m.noteDur);
        for (double w : m.noteWave)
            voice->add_wave(w);
    } else if (m.noteKind == "circle") {
        auto *circle = out.mutable_circle();
        circle->set_url(m.noteUrl);
        circle->set_dur(m.noteDur);
        circle->set_shape(m.noteShape);
    }
}

std::string notePreview(const StoredMessage &m)
{
    // A message with text needs no label, even when it also carries a note.
    if (!m.text.empty())
        return {};
    if (m.noteKind == "voice")
        return "Голосовое сообщение";
    if (m.noteKind == "circle")
        return "Видеосообщение";
    return {};
}

} // namespace localservice
