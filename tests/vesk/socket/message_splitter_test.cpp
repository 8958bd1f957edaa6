#include "vesk/socket/message_splitter.h"
#include "vesk/socket/socket_layer.h"

#include <gtest/gtest.h>

namespace vesk::socket {
namespace {

using rules = message_splitter::rules;
using texts = std::vector<std::string>;

texts feed_all(message_splitter& splitter, const texts& reads)
{
    texts out;
    for (const std::string& read : reads)
        splitter.feed(read, out);
    return out;
}

TEST(message_splitter, cuts_reads_into_messages)
{
    struct split_case {
        const char* name;
        rules rule_set;
        std::string delimiter;
        texts reads;
        texts messages;
        std::string pending;
    };
    const std::string token = validity_token;
    const split_case cases[] = {
        {"tail completes later", rules::client, "\n", {"ab\nc", "d\n"}, {"ab", "cd"}, ""},
        {"probe and empty piece dropped", rules::client, "\n", {"?\n\nxy\n"}, {"xy"}, ""},
        {"one-character message kept", rules::client, "\n", {"a\n"}, {"a"}, ""},
        {"no delimiter: each read", rules::client, "", {"abc", "de"}, {"abc", "de"}, ""},
        {"delimiter across reads",
         rules::client,
         token,
         {"A" + token.substr(0, 10), token.substr(10) + "B" + token},
         {"A", "B"},
         ""},
        {"peer: two and a half",
         rules::peer,
         token,
         {"A" + token + "B" + token + "C1", "C2", "C3" + token},
         {"A", "B", "C1C2C3"},
         ""},
        {"peer: lone probe dropped", rules::peer, token, {"?" + token}, {}, ""},
        {"peer: probe after a tail kept", rules::peer, token, {"x", "?" + token}, {"x?"}, ""},
        {"peer: empty message kept", rules::peer, token, {"A" + token + token}, {"A", ""}, ""},
        {"peer: no delimiter", rules::peer, "", {"abc"}, {"abc"}, ""},
        {"unfinished stays pending", rules::peer, "\n", {"abc"}, {}, "abc"},
    };
    for (const auto& c : cases) {
        message_splitter splitter(c.rule_set, c.delimiter);
        EXPECT_EQ(feed_all(splitter, c.reads), c.messages) << c.name;
        EXPECT_EQ(splitter.pending(), c.pending) << c.name;
    }
}

TEST(message_splitter, an_oversized_message_is_dropped_and_the_stream_resynchronises)
{
    message_splitter splitter(rules::client, "\n", 16);
    texts out;
    splitter.feed("first\n" + std::string(10, 'x'), out);
    // The unfinished message passes the bound: dropped, and the rest of it too when it ends.
    for (int i = 0; i < 100; ++i)
        splitter.feed(std::string(1000, 'y'), out);
    EXPECT_LE(splitter.pending().size(), 16u);
    EXPECT_TRUE(splitter.is_discarding());
    splitter.feed("tail of the big one\nsecond\n", out);
    EXPECT_EQ(out, (texts{"first", "second"}));
    EXPECT_EQ(splitter.oversized_count(), 1u);
    EXPECT_FALSE(splitter.is_discarding());

    // A whole oversized message inside one read is dropped as well.
    splitter.feed(std::string(40, 'z') + "\nthird\n", out);
    EXPECT_EQ(out.back(), "third");
    EXPECT_EQ(splitter.oversized_count(), 2u);
}

TEST(message_splitter, a_missing_delimiter_keeps_memory_bounded)
{
    const std::string token = validity_token;
    message_splitter splitter(rules::peer, token, 1024);
    texts out;
    for (int i = 0; i < 1000; ++i)
        splitter.feed(std::string(7168, static_cast<char>('a' + i % 26)), out);
    EXPECT_TRUE(out.empty());
    EXPECT_LT(splitter.pending().size(), token.size());
    // The delimiter split across two reads still ends the discarded message.
    splitter.feed(token.substr(0, 20), out);
    splitter.feed(token.substr(20) + "next" + token, out);
    EXPECT_EQ(out, (texts{"next"}));
}

} // namespace
} // namespace vesk::socket
