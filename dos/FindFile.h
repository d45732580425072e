#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/DirectoryEntries.h"

namespace dos {

// The disk transfer area of a directory search, kept for the whole run so
// that a find next continues the last find first.
struct SearchBlock {
    std::array<uint8_t, 43> bytes{};  // 21 attribute, 22-29 time/date/size, 30-42 name
    // The search's own state.
    std::string directory;
    // The matching entries in the order of their names, from entries[next] on
    // still to report; listed false while only the first was looked up.
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
    bool listed = false;
    std::string pattern;  // upper-case 8.3 pattern
    uint8_t mask = 0;
    std::string foundPath;  // the entry last found, as the file system names it
};

// Directory search with DOS semantics on the system's file system: names match
// 8.3 wildcard patterns without regard to case. All arguments by reference;
// results are integer codes, never exceptions.
class FileFinder {
  public:
    static constexpr int16_t findFirst = 1;
    static constexpr int16_t findNext = 2;

    // error: 0 found; 1-255 a critical error (the disk failed during the
    // search); 257 bad mode; 256 + DOS error (258 not found, 259 path not
    // found, 274 no more files). name (13+ characters) and attribute are only
    // written on success.
    void FindFile(std::string& spec, int16_t& attribute, std::string& name, int16_t& mode,
                  int16_t& error);

    // The real path of the entry found last (case as on disk).
    const std::string& foundPath() const { return searchBlock_.foundPath; }

  private:
    int startSearch(const std::string& spec);
    int continueSearch();
    void listMatches();
    int report(const DirectoryEntry& entry);

    SearchBlock searchBlock_;
    int16_t criticalCode_ = 0;
};

}  // namespace dos
