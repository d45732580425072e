#pragma once
#include <string>
#include <string_view>

namespace app {

// text written times times over, as the screen's rulers and box edges are.
inline std::string repeated(std::string_view text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

}  // namespace app
