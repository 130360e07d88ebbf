// Encoding of outgoing messages.
#include <gtest/gtest.h>

#include "net/wire.h"

using namespace mirelune;

TEST(WireEncoding, InvalidUtf8IsReplacedInsteadOfEndingTheSession) {
    Message m = Message::object();
    m["type"] = "hello";
    m["name"] = std::string("Jo\xff\xfe");
    std::string text;
    ASSERT_NO_THROW(text = encode_wire_text(m));
    const auto back = decode_wire_text(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)["name"].get<std::string>(), "Jo\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ((*back)["type"], "hello");
}

// Decoding keeps what the game can hold and says what the rest would have cost.
TEST(WireDecoding, ListsAndValuesPastTheGamesBoundsAreSkippedWhileParsing) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t kept_nodes;
    };
    auto objects = [](int lists, int items) {
        std::string t = R"({"type":"state")";
        for (int l = 0; l < lists; ++l) {
            t += ",\"l" + std::to_string(l) + "\":[";
            for (int i = 0; i < items; ++i) t += std::string(i ? "," : "") + R"({"x":1,"y":[2,3]})";
            t += "]";
        }
        return t + "}";
    };
    const std::vector<Case> cases = {
        // An entry is 5 values (object, x, y's array and its two numbers).
        {"one list within the bound", objects(1, 1000), 2 + 1 + 1000 * 5},
        {"one list past the bound", objects(1, 5000), 2 + 1 + MAX_CONTAINER_ITEMS * 5},
        {"many lists: the whole message is bounded", objects(20, 1000), MAX_MESSAGE_NODES},
    };
    for (const Case& c : cases) {
        DecodeStats stats;
        const auto m = decode_wire_text(c.text, &stats);
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(stats.nodes, c.kept_nodes) << c.what;
        EXPECT_EQ(stats.weight, stats.nodes * NODE_WEIGHT + 5) << c.what;  // "state"
    }
    // Items past the bound were skipped whole, nested values included: the kept entries are
    // complete.
    const auto m = decode_wire_text(objects(1, 5000));
    ASSERT_EQ((*m)["l0"].size(), MAX_CONTAINER_ITEMS);
    EXPECT_EQ((*m)["l0"].back(), Message::parse(R"({"x":1,"y":[2,3]})"));
}
