// Damaged state files: the service refuses to start on them, naming the file, and leaves them as they are;
// only the beginning of a record the process was killed writing is left out of the journal.
#include "localservice/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using localservice::Store;

std::string readAll(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeAll(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(LocalServiceStoreDamage, DamageIsRefusedByNameAndOnlyACutRecordIsLeftOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    {
        Store store(folder);
        EXPECT_FALSE(store.load());
        store.start();
        store.close();
    }
    const std::filesystem::path state = folder / "state.json";
    const std::filesystem::path journal = folder / "state.journal";
    const std::string goodState = readAll(state);
    ASSERT_FALSE(goodState.empty());
    const std::string whole = "{\"s\":1000001,\"ops\":[]}\n{\"s\":1000002,\"ops\":[]}\n";

    const struct
    {
        const char *name;
        std::string state;
        std::string journal;
        const char *refusalNames; // the file a refusal names; nullptr: the store loads
    } cases[] = {
        {"a journal of garbage without a line end", goodState, "\x9f\x01 not a record at all", "state.journal"},
        {"garbage after whole records", goodState, whole + "garbage", "state.journal"},
        {"a broken line before the last", goodState, "{\"s\":1000001,\"op\n" + whole, "state.journal"},
        {"a record cut short after whole ones", goodState, whole + "{\"s\":1000003,\"ops\":[{\"op\":\"ms", nullptr},
        {"only a record cut short", goodState, "{\"s\":10", nullptr},
        {"only its first byte", goodState, "{", nullptr},
        {"an empty journal", goodState, "", nullptr},
        {"a damaged state file", "{\"accounts\": [", "", "state.json"},
        {"a state file of the wrong shape", "{\"accounts\": 7}", "", "state.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(state, c.state);
        writeAll(journal, c.journal);
        Store store(folder);
        if (!c.refusalNames) {
            EXPECT_NO_THROW(EXPECT_TRUE(store.load()));
            continue;
        }
        try {
            store.load();
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.refusalNames), std::string::npos) << e.what();
        }
        // Nothing was thrown away on the way.
        EXPECT_EQ(readAll(state), c.state);
        EXPECT_EQ(readAll(journal), c.journal);
    }
}

} // namespace
