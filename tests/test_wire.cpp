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
