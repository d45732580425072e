#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// A set of byte strings, each with a value, built once; finds the longest of
// them that begins some input in one step per input byte (each node keeps its
// children in a table indexed by the byte, over the span of bytes it has).
class PrefixTrie {
  public:
    // Read while the trie is built, not kept: the strings need only outlive that.
    struct Entry {
        std::string_view bytes;
        uint32_t value;
    };

    PrefixTrie() : PrefixTrie(std::vector<Entry>{}) {}
    // Empty strings are left out; of equal strings the first one counts.
    explicit PrefixTrie(const std::vector<Entry>& entries);

    struct Match {
        std::size_t length = 0;  // of the longest string that begins the input; 0 for none
        uint32_t value = 0;
        // The whole input begins a longer string: more bytes could make another match.
        bool couldGrow = false;
    };
    Match longest(std::string_view in) const {
        Match match;
        uint32_t node = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Node& here = nodes_[node];
            const auto byte = static_cast<uint8_t>(in[i]);
            if (byte < here.low || byte > here.high) return match;
            node = children_[here.firstChild + (byte - here.low)];
            if (node == 0) return match;
            if (nodes_[node].value != Node::noValue) {
                match.length = i + 1;
                match.value = nodes_[node].value;
            }
        }
        match.couldGrow = nodes_[node].low <= nodes_[node].high;
        return match;
    }

  private:
    struct Node {
        static constexpr uint32_t noValue = UINT32_MAX;
        uint32_t value = noValue;
        uint32_t firstChild = 0;  // into children_, for the bytes low..high
        uint8_t low = 1;
        uint8_t high = 0;  // low > high: no children
    };
    // An entry's string, where it was given, and its value.
    struct Key {
        std::string_view bytes;
        std::size_t order;
        uint32_t value;
    };
    uint32_t build(const std::vector<Key>& sorted, std::size_t begin, std::size_t end,
                   std::size_t depth);

    std::vector<Node> nodes_;
    // Node indices; 0 (the root, never anyone's child) where a byte leads nowhere.
    std::vector<uint32_t> children_;
};

}  // namespace terminal
