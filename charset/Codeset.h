#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace charset {

// Whether a character set's name (as nl_langinfo gives it) is UTF-8: "UTF-8",
// "utf8" and "UTF_8" are one set.
bool isUtf8(std::string_view codeset);
// Whether it names ASCII ("ANSI_X3.4-1968", the C locale's, "ASCII", "US-ASCII").
bool isAscii(std::string_view codeset);

// The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG),
// without changing the program's own locale.
std::string localeCodeset();

// Single characters into a character set through the system's converter
// (iconv; Win32's code pages); closed when it goes.
// ASCII needs no converter: no conversion module is loaded for it.
class CodesetConversion {
  public:
    explicit CodesetConversion(std::string_view codeset);
    ~CodesetConversion();
    CodesetConversion(const CodesetConversion&) = delete;
    CodesetConversion& operator=(const CodesetConversion&) = delete;

    // False for a set iconv does not know.
    bool valid() const { return ascii_ || handle_ != invalid(); }
    // The bytes of one code point, or none where the set lacks it.
    std::optional<std::string> convert(char32_t codePoint);
    // The same, and none also where the set has it only as a control byte
    // (or in more bytes than a character on the screen takes).
    std::optional<std::string> printable(char32_t codePoint);

  private:
    // The system's converter (an iconv_t), or invalid().
    static void* invalid() { return reinterpret_cast<void*>(-1); }
    bool ascii_;
    void* handle_;
};

// A text of the PC's glyphs (UTF-8) in a character set, one character for
// each: its printable form in the set, else 'x' for the multiplication sign,
// else '?'. A set iconv does not know is taken as ASCII.
std::string encodeText(std::string_view utf8, std::string_view codeset);

}  // namespace charset
