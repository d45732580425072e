#include "terminal/PrefixTrie.h"

#include <algorithm>
#include <utility>

namespace terminal {

PrefixTrie::PrefixTrie(const std::vector<Entry>& entries) {
    // The strings in order, as views: sorting them moves no string; of equal
    // ones the first given comes first.
    std::vector<Key> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].bytes.empty()) sorted.push_back({entries[i].bytes, i, entries[i].value});
    }
    std::sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) {
        return a.bytes != b.bytes ? a.bytes < b.bytes : a.order < b.order;
    });
    build(sorted, 0, sorted.size(), 0);
}

// Pre: the strings sorted[begin, end) share their first `depth` bytes; those
// of exactly that length come first, in the order they were given.
uint32_t PrefixTrie::build(const std::vector<Key>& sorted, std::size_t begin, std::size_t end,
                           std::size_t depth) {
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    std::size_t longer = begin;
    if (longer < end && sorted[longer].bytes.size() == depth) {
        nodes_[index].value = sorted[longer].value;
        while (longer < end && sorted[longer].bytes.size() == depth) ++longer;
    }
    if (longer == end) return index;
    const auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(sorted[i].bytes[depth]); };
    const uint8_t low = byteAt(longer);
    const uint8_t high = byteAt(end - 1);
    const auto first = static_cast<uint32_t>(children_.size());
    children_.resize(children_.size() + (high - low + 1), 0);
    nodes_[index].low = low;
    nodes_[index].high = high;
    nodes_[index].firstChild = first;
    for (std::size_t group = longer; group < end;) {
        const uint8_t byte = byteAt(group);
        std::size_t next = group;
        while (next < end && byteAt(next) == byte) ++next;
        const uint32_t child = build(sorted, group, next, depth + 1);
        children_[first + (byte - low)] = child;
        group = next;
    }
    return index;
}

}  // namespace terminal
