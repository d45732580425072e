#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// How the import's refusals quote and place what a document holds: one line,
// a few dozen characters of it at most, no byte that a terminal acts on.

// Text as a message shows it, cut to length characters with "…" where more
// followed; control characters escaped; blanks folded to one space unless
// in quotes (a text value rather than document text).
std::string shown(std::string_view text, bool inQuotes, std::size_t length = 40);
// A text value as a message quotes it, in JSON's quotes and escapes.
std::string quotedValue(std::string_view utf8);
// A key as a place names it: plain when it is a word, else quoted.
std::string keyName(std::string_view key);
// The array or object that starts the text, or as much of it as a message
// shows: only that much is looked at, however deep it goes.
std::string shownContainer(std::string_view text);
// What stands at byte at of the text, as a refusal names it: "'x'",
// "byte 0x01", "a NUL byte" or "the document ends".
std::string foundAt(std::string_view text, std::size_t at);
// The JSON parser's refusal at byte at in a player's words: what stands
// there and what should (wanted, unless the parser's words tell better).
std::string syntaxRefusal(std::string_view text, std::size_t at, std::string_view parserWords,
                          std::string_view wanted);
// "line 69, column 15" for the byte at, counted from 1 in characters; a
// byte order mark is no column.
std::string placeIn(std::string_view text, std::size_t at);

}  // namespace cli
