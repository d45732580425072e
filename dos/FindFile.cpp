#include "dos/FindFile.h"

#include <algorithm>
#include <optional>

#include "dos/ErrnoMessages.h"

namespace dos {

namespace {

constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int noMoreFiles = 18;

char upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether DOS could see the entry: a valid 8.3 name ("NAME.EXT", one dot at
// most, no character DOS refuses in a name).
bool isDosName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        ext.find('.') != std::string_view::npos)
        return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 ||
            std::string_view("\"*+,/:;<=>?[\\]|").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

// The name as DOS lists it: in upper case.
std::string dosName(std::string_view name) {
    std::string out(name);
    for (char& ch : out) ch = upper(ch);
    return out;
}

std::pair<std::string_view, std::string_view> splitAtDot(std::string_view s) {
    const auto dot = s.find('.');
    return {s.substr(0, dot), dot == std::string_view::npos ? "" : s.substr(dot + 1)};
}

// One part (name or extension) of an 8.3 pattern in upper case against that
// part of a name in any case: '?' matches any character or none at the end,
// '*' everything from there on.
bool partMatches(std::string_view pattern, std::string_view part) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (pattern[i] == '?') continue;
        if (i >= part.size() || pattern[i] != upper(part[i])) return false;
    }
    return part.size() <= i;
}

// Whether DOS would list the entry for the pattern, without regard to case.
bool nameMatches(std::string_view pattern, std::string_view name) {
    if (!isDosName(name)) return false;
    const auto [patternBase, patternExt] = splitAtDot(pattern);
    const auto [base, ext] = splitAtDot(name);
    return partMatches(patternBase, base) && partMatches(patternExt, ext);
}

// The name of every entry that a pattern without wildcards matches, spelled
// in upper case, as one of them could be called; none when no name matches.
// Upper-case letters come before lower-case ones, so this spelling is the
// first of the names that match, in the order of the search.
std::optional<std::string> firstNameMatching(std::string_view pattern) {
    if (pattern.find_first_of("?*") != std::string_view::npos) return std::nullopt;
    const auto [base, ext] = splitAtDot(pattern);
    std::string name(base);
    if (!ext.empty()) name.append(".").append(ext);
    if (!nameMatches(pattern, name)) return std::nullopt;
    return name;
}

// Hidden, system and directory entries only when the mask admits them.
bool maskAdmits(uint8_t mask, const DirectoryEntry& entry) {
    constexpr uint8_t onRequest = attribute::hidden | attribute::systemFile | attribute::directory;
    return (entry.attribute & onRequest & ~mask) == 0;
}

}  // namespace

// attribute goes in as the search mask and comes out as the found entry's bits, so a caller has to
// set it again before another findFirst. On failure only error is changed.
void FileFinder::FindFile(std::string& spec, int16_t& attribute, std::string& name, int16_t& mode,
                          int16_t& error) {
    int result;
    if (mode == findFirst || mode == findNext) {
        criticalCode_ = 0;
        if (mode == findFirst) {
            searchBlock_.mask = static_cast<uint8_t>(attribute);
            result = startSearch(spec);
        } else {
            result = continueSearch();
        }
        if (result == 0 && criticalCode_ == 0) {
            for (std::size_t i = 0; i < 13 && i < name.size(); ++i)
                name[i] = static_cast<char>(searchBlock_.bytes[30 + i]);
            attribute = searchBlock_.bytes[21];
            error = 0;
            return;
        }
    } else {
        result = 257;
    }
    // A critical code takes precedence over the search result. Results carry 256 on top of the DOS
    // code, so no more files is 274.
    error = static_cast<int16_t>(criticalCode_ != 0 ? criticalCode_ : result);
}

int FileFinder::startSearch(const std::string& spec) {
    std::string text = spec.substr(0, spec.find('\0'));
    std::replace(text.begin(), text.end(), '\\', '/');
    const auto slash = text.rfind('/');
    searchBlock_.directory =
        slash == std::string::npos ? "." : text.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    for (char& ch : pattern) ch = upper(ch);
    searchBlock_.pattern = pattern;
    searchBlock_.entries.clear();
    searchBlock_.next = 0;
    searchBlock_.listed = false;

    // The usual search, for one name: that name looked up alone, without
    // reading the directory, when its upper-case spelling is there and admitted.
    if (const auto first = firstNameMatching(pattern)) {
        auto entry = entryNamed(searchBlock_.directory, *first);
        if (entry && entry->name == *first && maskAdmits(searchBlock_.mask, *entry)) {
            searchBlock_.entries.push_back(std::move(*entry));
            return continueSearch();
        }
    }
    listMatches();
    if (!searchBlock_.listed) return 256 + pathNotFound;
    const int result = continueSearch();
    return result == 256 + noMoreFiles ? 256 + fileNotFound : result;
}

// Reads the directory for the entries that match, in the order of their
// names, so that of two names differing only in case the same one wins
// every time; the search goes on after the one reported last.
void FileFinder::listMatches() {
    auto& block = searchBlock_;
    DirectoryListing listing = listDirectory(block.directory, [&block](std::string_view name) {
        return nameMatches(block.pattern, name);
    });
    if (listing.error != 0)
        criticalCode_ = static_cast<int16_t>(criticalCodeForSearchError(listing.error));
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    std::size_t next = 0;
    if (block.next > 0) {
        const std::string& reported = block.entries[block.next - 1].name;
        next = static_cast<std::size_t>(
            std::upper_bound(listing.entries.begin(), listing.entries.end(), reported,
                             [](const std::string& name, const DirectoryEntry& entry) {
                                 return name < entry.name;
                             }) -
            listing.entries.begin());
    }
    block.entries = std::move(listing.entries);
    block.next = next;
    block.listed = listing.opened;
}

int FileFinder::continueSearch() {
    auto& block = searchBlock_;
    if (!block.listed && block.next == block.entries.size() && block.next > 0) listMatches();
    while (block.next < block.entries.size()) {
        const DirectoryEntry& entry = block.entries[block.next++];
        if (maskAdmits(block.mask, entry)) return report(entry);
    }
    return 256 + noMoreFiles;
}

int FileFinder::report(const DirectoryEntry& entry) {
    auto& block = searchBlock_;
    const std::string listed = dosName(entry.name);
    block.bytes[21] = entry.attribute;
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFF));
    for (int i = 0; i < 4; ++i) block.bytes[26 + i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(listed.begin(), listed.end(), block.bytes.begin() + 30);
    block.bytes[30 + listed.size()] = 0;
    block.foundPath = block.directory == "." ? entry.name : block.directory + "/" + entry.name;
    return 0;
}

}  // namespace dos
