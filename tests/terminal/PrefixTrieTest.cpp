/*
 * Checks longest-prefix lookup on byte strings. One trie with overlapping, repeated and empty
 * entries is run against a table of inputs, and a second test covers tries that hold nothing to
 * find. A lookup is judged by the match length, by the value where something matched, and by
 * whether more input could still give a longer match.
 */
#include <gtest/gtest.h>

#include <string>

#include "Escaped.h"
#include "terminal/PrefixTrie.h"

namespace {

using terminal::PrefixTrie;
using testing_support::escaped;

TEST(PrefixTrie, FindsTheLongestStringThatBeginsTheInput) {
    // Strings that are prefixes of others, share a node with bytes far apart,
    // and repeat (the first one counts); an empty one is never a match.
    const PrefixTrie trie({{"\x1BOA", 1},
                           {"\x1BO", 2},
                           {"\x1B[1;5A", 3},
                           {"\x1B[1~", 4},
                           {"\x1BOA", 5},
                           {"\xA8\xA6", 6},
                           {"\xA8\xFE", 7},
                           {"", 8},
                           {std::string("\0\xFF", 2), 9}});
    struct Case {
        // A std::string, so an input may hold NUL; those rows pass an explicit length, since a
        // plain literal would end at the \0.
        std::string input;
        std::size_t length;
        uint32_t value;
        bool couldGrow;
    };
    // ESC O gives length 2 and could grow, as ESC O A is stored; ESC O Z also gives 2 but cannot
    // grow, because Z has left the stored strings.
    const Case cases[] = {
        {"\x1BOA", 3, 1, false},
        {"\x1BOAx", 3, 1, false},
        {"\x1BO", 2, 2, true},
        {"\x1BOZ", 2, 2, false},
        {"\x1B", 0, 0, true},
        {"\x1B[1", 0, 0, true},
        {"\x1B[1;5A\x1B", 6, 3, false},
        {"\x1B[1;", 0, 0, true},
        {"\x1B[1;6A", 0, 0, false},
        {"\x1B[1~", 4, 4, false},
        {"\xA8", 0, 0, true},
        {"\xA8\xA6\xA8", 2, 6, false},
        {"\xA8\xFE", 2, 7, false},
        {"\xA8\xA7", 0, 0, false},
        {"a", 0, 0, false},
        {std::string("\0\xFF", 2), 2, 9, false},
        {std::string("\0", 1), 0, 0, true},
    };
    for (const Case& c : cases) {
        const PrefixTrie::Match match = trie.longest(c.input);
        EXPECT_EQ(match.length, c.length) << escaped(c.input);
        // The 0 in rows without a match is filler, so it is not compared.
        if (c.length != 0) {
            EXPECT_EQ(match.value, c.value) << escaped(c.input);
        }
        EXPECT_EQ(match.couldGrow, c.couldGrow) << escaped(c.input);
    }
}

TEST(PrefixTrie, AnEmptyTrieMatchesNothing) {
    for (const PrefixTrie& trie : {PrefixTrie(), PrefixTrie({{"", 1}})}) {
        for (const std::string input : {"", "\x1B", "a"}) {
            const PrefixTrie::Match match = trie.longest(input);
            EXPECT_EQ(match.length, 0u) << escaped(input);
            EXPECT_FALSE(match.couldGrow) << escaped(input);
        }
    }
}

}  // namespace
