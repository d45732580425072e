/*
 * Puts C++ streams over stdout and stderr, so that what they write shares the FILE's buffer with
 * printf and fputs and keeps its order.
 */
#include "cli/StandardStreams.h"

#include <cstdio>
#include <streambuf>

namespace cli {

namespace {

// Unbuffered in itself: the FILE's own buffer gathers the bytes.
class StdioBuffer : public std::streambuf {
  public:
    explicit StdioBuffer(std::FILE* file) : file_(file) {}

  protected:
    // No put area is set, so characters put singly arrive here; eof stands for no character and
    // writes nothing.
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        return std::fputc(ch, file_) == EOF ? traits_type::eof() : ch;
    }
    // A count below the one asked for makes the stream go bad.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return static_cast<std::streamsize>(
            std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_));
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

  private:
    std::FILE* file_;
};

}  // namespace

std::ostream& standardOutput() {
    // buffer is made before stream and so destroyed after it.
    static StdioBuffer buffer(stdout);
    static std::ostream stream(&buffer);
    return stream;
}

std::ostream& standardError() {
    static StdioBuffer buffer(stderr);
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace cli
