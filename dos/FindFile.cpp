/*
 * Carries out a DOS-style file search over a host directory. A first call splits the spec into
 * directory and pattern, takes a sorted snapshot of the directory and looks for a match; later
 * calls resume in that snapshot from the position kept in searchBlock_. Each match is written into
 * the block's bytes, from which FindFile copies the name and attribute out to the caller. Files
 * created after the first call are therefore not found by later ones.
 */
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

// The entry's name as DOS would list it ("NAME.EXT" in upper case), or none
// when it is not a valid 8.3 name and DOS could not see it.
std::optional<std::string> dosName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // An 8.3 name has at most 8 + 1 + 3 = 12 characters, which with the closing zero fills the 13
    // bytes FindFile copies.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return std::nullopt;
    if (dot != std::string::npos && ext.empty()) return std::nullopt;
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 ||
            std::string_view("\"*+,/:;<=>?[\\]|").find(ch) != std::string_view::npos)
            return std::nullopt;
    }
    std::string out;
    for (char ch : name) out += upper(ch);
    return out;
}

// One part (name or extension) of an 8.3 pattern: '?' matches any character
// or none at the end, '*' everything from there on.
bool partMatches(std::string_view pattern, std::string_view part) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        // A '?' past the end of the part still passes: "HOF?" matches "HOF", as i ends at 4 and
        // the part's 3 characters are used up. "HOF?" against "HOFXY" fails at the final length
        // test.
        if (pattern[i] == '?') continue;
        if (i >= part.size() || pattern[i] != part[i]) return false;
    }
    return part.size() <= i;
}

bool nameMatches(const std::string& pattern, const std::string& name) {
    const auto split = [](const std::string& s) {
        const auto dot = s.find('.');
        return std::pair{s.substr(0, dot),
                         dot == std::string::npos ? std::string() : s.substr(dot + 1)};
    };
    // Base and extension are matched apart, so "*.*" also finds names without an extension, while
    // "*" finds only those.
    const auto [patternBase, patternExt] = split(pattern);
    const auto [base, ext] = split(name);
    return partMatches(patternBase, base) && partMatches(patternExt, ext);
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
    // "DATA\HOF.*" gives directory "DATA" and pattern "HOF.*"; "\HOF.DAT" keeps the slash and
    // searches the root.
    searchBlock_.directory =
        slash == std::string::npos ? "." : text.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    for (char& ch : pattern) ch = upper(ch);
    searchBlock_.pattern = pattern;
    searchBlock_.entries.clear();
    searchBlock_.next = 0;

    DirectoryListing listing = listDirectory(searchBlock_.directory);
    // Set even when the directory opened but reading broke off, in which case FindFile reports the
    // code although an entry may match.
    if (listing.error != 0)
        criticalCode_ = static_cast<int16_t>(criticalCodeForSearchError(listing.error));
    if (!listing.opened) return 256 + pathNotFound;
    searchBlock_.entries = std::move(listing.entries);
    // A fixed order, so that of two names differing only in case the same one wins every time.
    std::sort(searchBlock_.entries.begin(), searchBlock_.entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    const int result = continueSearch();
    // Finding nothing on the first call is file not found (258); only later calls report no more
    // files.
    return result == 256 + noMoreFiles ? 256 + fileNotFound : result;
}

int FileFinder::continueSearch() {
    auto& block = searchBlock_;
    while (block.next < block.entries.size()) {
        // The position moves on before any test, so the next call starts after this entry whether
        // or not it matched.
        const DirectoryEntry& entry = block.entries[block.next++];
        const auto listed = dosName(entry.name);
        if (!listed || !nameMatches(block.pattern, *listed)) continue;
        // Hidden, system and directory entries only when the mask admits them.
        constexpr uint8_t onRequest =
            attribute::hidden | attribute::systemFile | attribute::directory;
        // A hidden directory (0x12) needs both bits in the mask: with 0x10 alone, 0x02 remains and
        // it is skipped. Read-only and archive never exclude an entry.
        if ((entry.attribute & onRequest & ~block.mask) != 0) continue;
        block.bytes[21] = entry.attribute;
        const auto size = static_cast<uint32_t>(std::min<uint64_t>(entry.size, 0xFFFFFFFF));
        // Low byte first: a size of 0x1234 is stored as 34 12 00 00. Sizes beyond 32 bits were
        // capped above rather than wrapped.
        for (int i = 0; i < 4; ++i) block.bytes[26 + i] = static_cast<uint8_t>(size >> (8 * i));
        std::copy(listed->begin(), listed->end(), block.bytes.begin() + 30);
        block.bytes[30 + listed->size()] = 0;
        // Keeps the host's own spelling, since the upper-case name in the block may not open on a
        // case-sensitive file system.
        block.foundPath = block.directory == "." ? entry.name : block.directory + "/" + entry.name;
        return 0;
    }
    return 256 + noMoreFiles;
}

}  // namespace dos
