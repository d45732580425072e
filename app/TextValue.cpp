#include "app/TextValue.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace app {

namespace {

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}
bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Hands out the text's characters with the blanks left out.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) { skipBlanks(); }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void next() {
        ++at_;
        skipBlanks();
    }

  private:
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    }
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

double textValue(std::string_view text) {
    Reader reader(text);
    bool negative = false;
    if (reader.peek() == '+' || reader.peek() == '-') {
        negative = reader.peek() == '-';
        reader.next();
    }

    // The significant digits go into one run; `scale` is the power of ten the
    // run must be multiplied by, so the decimal point needs no place of its own.
    std::string digits;
    long scale = 0;
    for (; isDigit(reader.peek()); reader.next()) {
        if (digits.empty() && reader.peek() == '0') continue;
        digits += reader.peek();
    }
    if (reader.peek() == '.') {
        for (reader.next(); isDigit(reader.peek()); reader.next()) {
            if (digits.empty() && reader.peek() == '0') {
                --scale;
                continue;
            }
            digits += reader.peek();
            --scale;
        }
    }
    if (digits.empty()) return 0.0;  // no digits, or only zeros

    const char marker = reader.peek();
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
        reader.next();
        bool exponentNegative = false;
        if (reader.peek() == '+' || reader.peek() == '-') {
            exponentNegative = reader.peek() == '-';
            reader.next();
        }
        // Held back from overflowing: anything this large is out of every range anyway.
        constexpr long exponentLimit = 100000;
        long exponent = 0;
        for (; isDigit(reader.peek()); reader.next()) {
            if (exponent < exponentLimit) exponent = exponent * 10 + (reader.peek() - '0');
        }
        scale += exponentNegative ? -exponent : exponent;
    }

    const std::string number = digits + "e" + std::to_string(scale);
    // strtod rather than from_chars, which not every standard library has for
    // double; the text has no decimal point, so the locale does not matter.
    errno = 0;
    double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE) {
        // The order of magnitude decides between too large and too small.
        value = scale + static_cast<long>(digits.size()) > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace app
