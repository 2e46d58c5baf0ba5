/*
 * Checks the GIF client against a scripted HTTPS server: the query and token it sends, how a page
 * is read from JSON, and which status a bad answer turns into. The fixture builds the client from
 * an endpoint that points at the server, while the page table calls the page parser directly. A
 * separate suite tries the shared JSON reader and its depth limit without a server.
 */
#include "services/gifs/KlipyService.h"
#include "services/http/HttpsEndpoint.h"
#include "util/JsonText.h"

#include "support/HttpsScriptServer.h"
#include "support/Wait.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace services;
using Answer = HttpsScriptServer::Answer;
using Json = nlohmann::ordered_json;

namespace {

// One GIF entry with its address at file.md.gif.url. Both arguments are pasted into the JSON text
// unescaped, so they must not hold quotes or backslashes.
Json item(const std::string &id, const std::string &url)
{
    return Json::parse(R"({"id":")" + id + R"(","title":"t","file":{"md":{"gif":{"url":")" + url
        + R"(","width":200,"height":100}}}})");
}

class KlipyServiceTest : public ::testing::Test
{
protected:
    HttpsScriptServer server;
    QNetworkAccessManager network;
    QString token = "tok-g";
    // The lambda is called on the spot and uses the server and network, so those must be declared
    // first. The token is passed as a callback, which lets a test change it between requests.
    KlipyService gifs{[this] {
        HttpsEndpoint ep;
        ep.network = &network;
        ep.baseUrl = server.baseUrl();
        ep.token = [this] { return token; };
        ep.ssl = server.clientSsl();
        return ep;
    }()};
};

TEST_F(KlipyServiceTest, SearchAndTrendingParameters)
{
    // A braced list of text-and-value pairs becomes a JSON object here, so this is an outer data
    // object holding the item list and has_next.
    Json answer = {{"data", {{"data", Json::array({item("1", "https://g/1.gif")})}, {"has_next", true}}}};
    server.route("GET", "/gifs/search", Answer{200, QByteArray::fromStdString(answer.dump())});
    server.route("GET", "/gifs/trending", Answer{200, QByteArray::fromStdString(answer.dump())});

    const auto page = wait(gifs.search("cats & dogs", 2));
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page.value->items.size(), 1);
    EXPECT_EQ(page.value->items[0].id, "1");
    EXPECT_EQ(page.value->items[0].url, "https://g/1.gif");
    EXPECT_TRUE(page.value->hasNext);
    // The & of the search text is encoded as %26; otherwise it would start a new parameter.
    EXPECT_EQ(server.requests[0].target, "/gifs/search?q=cats%20%26%20dogs&page=2&per_page=24");
    EXPECT_EQ(server.requests[0].header("authorization"), "Bearer tok-g");

    token.clear();
    ASSERT_TRUE(wait(gifs.trending(1)).ok());
    EXPECT_EQ(server.requests[1].target, "/gifs/trending?page=1&per_page=24");
    // An empty token leaves the header out altogether instead of sending an empty bearer.
    EXPECT_FALSE(server.requests[1].headers.contains("authorization"));
}

TEST_F(KlipyServiceTest, PageTable)
{
    // Only a JSON true counts for has_next: the text "true" and the number 1 read as false. Items
    // and has_next are read independently, so an unusable item list still leaves hasNext true. In
    // the last row five entries give one item, since the number, the text, the empty object and
    // the item with an empty address are dropped.
    const struct
    {
        const char *name;
        Json answer;
        int items;
        bool hasNext;
    } cases[] = {
        {"empty page", Json::parse(R"({"data":{"data":[],"has_next":false}})"), 0, false},
        {"no data", Json::parse(R"({"other":1})"), 0, false},
        {"data not an object", Json::parse(R"({"data":[1,2]})"), 0, false},
        {"has_next as text", Json::parse(R"({"data":{"data":[],"has_next":"true"}})"), 0, false},
        {"has_next as 1", Json::parse(R"({"data":{"data":[],"has_next":1}})"), 0, false},
        {"items not a list", Json::parse(R"({"data":{"data":{"a":1},"has_next":true}})"), 0, true},
        {"unusable items dropped",
            {{"data", {{"data", Json::array({item("a", "u"), 7, "x", Json::object(), item("b", "")})}}}}, 1, false},
    };
    for (const auto &c : cases) {
        const KlipyPage page = KlipyPage::fromJson(c.answer);
        EXPECT_EQ(page.items.size(), c.items) << c.name;
        EXPECT_EQ(page.hasNext, c.hasNext) << c.name;
    }
}

TEST_F(KlipyServiceTest, Failures)
{
    server.route("GET", "/gifs/search", Answer{429, "slow down"});
    const auto limited = wait(gifs.search("x", 1));
    EXPECT_EQ(limited.code, 429);
    EXPECT_EQ(limited.status, Status::RateLimited);
    // The message is built from the code; the server's own text does not appear in it.
    EXPECT_EQ(limited.message, "KlipyException(429)");

    // All three arrive with HTTP 200, so the failure comes from the body alone: no JSON, a list at
    // the top level, and unclosed brackets.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(100, '[')}) {
        server.route("GET", "/gifs/trending", Answer{200, body});
        EXPECT_EQ(wait(gifs.trending(3)).status, Status::Internal);
    }
}

} // namespace

// The HTTPS answers (GIF pages, uploads, the update manifest) are read through the common JSON reader: a
// depth table, a smaller limit of the caller's, and malformed text.
TEST(HttpsJsonReader, NestingDepthTable)
{
    // Wraps a 0 in that many lists: nested(2) is [[0]].
    const auto nested = [](int depth) { return QByteArray(depth, '[') + "0" + QByteArray(depth, ']'); };
    struct Case
    {
        QByteArray text;
        int limit;
        bool accepted;
    };
    // The limit itself is still accepted: with 8, eight levels pass and nine do not. Brackets
    // inside a string are not nesting, so the last row is one level deep and passes a limit of 2.
    const Case cases[] = {
        {nested(util::kJsonMaxDepth), util::kJsonMaxDepth, true},
        {nested(util::kJsonMaxDepth + 1), util::kJsonMaxDepth, false},
        {nested(20000), util::kJsonMaxDepth, false},
        {nested(9), 8, false},
        {nested(8), 8, true},
        {"{\"results\":", util::kJsonMaxDepth, false},
        {"{\"a\":\"[[[[[[[[[[\"}", 2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(services::parseJsonLimited(c.text, c.limit).has_value(), c.accepted) << c.text.left(40).toStdString();
}
