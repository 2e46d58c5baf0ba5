// Binary encoding of the wire messages: presence, defaults, packed doubles, 64-bit values.
#include "gen/Wire.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A varint-encoded key for (tag, wire type).
std::string key(int tag, int wireType)
{
    // Fits one byte only for tags up to 15: key(15, 2) is 122, whereas tag 16 would give 128 and
    // need a second varint byte.
    return std::string(1, char((tag << 3) | wireType));
}

} // namespace

TEST(WireEncoding, EmptyMessagesAreZeroBytes)
{
    EXPECT_EQ(wire::Empty().SerializeAsString(), "");
    EXPECT_EQ(wire::SendRequest().SerializeAsString(), "");
    wire::Message message;
    // Zero bytes are a valid message with every field absent, so parsing succeeds.
    ASSERT_TRUE(message.ParseFromString(""));
    EXPECT_FALSE(message.has_text());
    EXPECT_FALSE(message.has_reply());
    EXPECT_EQ(message.reply().msg_id(), ""); // absent message field reads as an empty instance
}

TEST(WireEncoding, PresenceSurvivesEmptyValues)
{
    wire::Message sent;
    // Explicitly setting a default value still marks the field as present, which is what the has_
    // checks below rely on.
    sent.set_text("");
    sent.set_seq(0);
    sent.mutable_reply(); // present though every field is absent
    const std::string bytes = sent.SerializeAsString();
    EXPECT_FALSE(bytes.empty());

    wire::Message received;
    ASSERT_TRUE(received.ParseFromString(bytes));
    EXPECT_TRUE(received.has_text());
    EXPECT_EQ(received.text(), "");
    EXPECT_TRUE(received.has_seq());
    EXPECT_TRUE(received.has_reply());
    EXPECT_FALSE(received.has_sender());

    wire::Chat chat;
    ASSERT_TRUE(chat.ParseFromString(wire::Chat().SerializeAsString()));
    EXPECT_FALSE(chat.has_pinned());
}

TEST(WireEncoding, DefaultValueThatWasSetIsWritten)
{
    wire::ReplyQuote quote;
    quote.set_text("");
    // Field 2, length-delimited, followed by a length of zero: two bytes, 0x12 0x00.
    EXPECT_EQ(quote.SerializeAsString(), key(2, 2) + std::string(1, '\0'));
    // Clearing removes presence as well as the value, so nothing is written any more.
    quote.clear_text();
    EXPECT_EQ(quote.SerializeAsString(), "");

    wire::MarkReadRequest read;
    read.set_up_to_seq(0);
    // One byte for the key and one for the varint zero.
    EXPECT_EQ(read.SerializeAsString().size(), 2u);
}

TEST(WireEncoding, VoiceWaveIsPackedAndAcceptsUnpacked)
{
    wire::VoiceData voice;
    // A repeated field has no presence: an empty list leaves no trace in the encoding.
    EXPECT_EQ(voice.SerializeAsString(), "");
    voice.add_wave(0.5);
    voice.add_wave(-1.0);
    const std::string bytes = voice.SerializeAsString();
    const int waveTag = wire::VoiceData::descriptor()->FindFieldByName("wave")->number();
    ASSERT_EQ(bytes.size(), 2u + 16u); // one length-delimited record of two doubles
    EXPECT_EQ(bytes[0], key(waveTag, 2)[0]);
    // The length counts payload bytes, not elements: two doubles of eight bytes each.
    EXPECT_EQ(bytes[1], char(16));

    std::string unpacked;
    for (double value : {0.25, 0.75}) {
        // Wire type 1 is a fixed 64-bit value, so here each element carries its own key. A
        // protobuf parser must accept this form even for a field declared packed.
        unpacked += key(waveTag, 1);
        unpacked.append(reinterpret_cast<const char *>(&value), 8); // little-endian host
    }
    wire::VoiceData parsed;
    ASSERT_TRUE(parsed.ParseFromString(unpacked));
    ASSERT_EQ(parsed.wave_size(), 2);
    EXPECT_DOUBLE_EQ(parsed.wave(1), 0.75);
}

TEST(WireEncoding, Int64ExtremesRoundTrip)
{
    // The last value is 2^53 + 1, the first positive integer a double cannot hold, so a conversion
    // through floating point would show up.
    for (const std::int64_t value : {std::numeric_limits<std::int64_t>::max(), std::int64_t(-1),
             std::numeric_limits<std::int64_t>::min(), std::int64_t(1) << 53 | 1}) {
        wire::Message message;
        message.set_seq(value);
        wire::Message back;
        ASSERT_TRUE(back.ParseFromString(message.SerializeAsString()));
        EXPECT_EQ(back.seq(), value);
    }
    wire::Chat chat;
    chat.set_unread(-1); // a negative int32 takes ten bytes
    // The value is sign-extended to 64 bits, and a varint carries seven bits per byte, hence ten
    // bytes after the one-byte key.
    EXPECT_EQ(chat.SerializeAsString().size(), 1u + 10u);
}

TEST(WireEncoding, UnknownTagsAreSkipped)
{
    wire::ReplyQuote quote;
    quote.set_name("Анна");
    std::string bytes = quote.SerializeAsString();
    // Tags 14 and 15 are the highest that key() can encode. Appending both kinds shows that the
    // parser skips a varint as well as a length-prefixed value.
    bytes += key(15, 0) + std::string(1, '\x07'); // varint of an unknown tag
    bytes += key(14, 2) + std::string(1, '\x02') + "xy"; // bytes of an unknown tag
    wire::ReplyQuote parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.name(), "Анна");
}

TEST(WireEncoding, GarbageDoesNotDecode)
{
    wire::ChatList list;
    EXPECT_FALSE(list.ParseFromString(std::string("\x0a\xff\xff\xff\xff\x0f", 6)));
}
