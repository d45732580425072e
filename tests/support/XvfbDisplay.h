#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testing_support {

// An RGB picture, three bytes a pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint32_t pixel(int x, int y) const {
        const auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
};

// An X server of the test's own (Xvfb on the first free display number),
// with xdotool for real key events and xwd for screenshots. The server and
// every X client started through it go with the object.
class XvfbDisplay {
  public:
    explicit XvfbDisplay(int width = 1024, int height = 768);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N".
    const std::string& name() const { return name_; }
    // A clean environment for an X client on this display: PATH, DISPLAY, a
    // UTF-8 locale and the sanitizers' options, with the entries given added
    // or put in their place.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // The first visible window of the class (xdotool's pattern), if one is open.
    std::optional<std::string> findWindow(const std::string& windowClass) const;
    // Gives the window the keyboard focus: the server has no window manager.
    void focus(const std::string& window) const;
    // Key events through the XTEST extension, as a keyboard would send them,
    // by X keysym name ("e", "ctrl+End", "F1", "Escape").
    void keys(std::initializer_list<std::string> names) const;
    // Text typed as it stands (characters outside the keymap included).
    void type(const std::string& text) const;

    Image screenshot(const std::string& window) const;
    void savePng(const std::string& window, const std::string& path) const;

    // Runs an X client on this display to its end; throws with its error
    // output when it fails.
    std::string run(const std::vector<std::string>& argv) const;

  private:
    Launch client(const std::vector<std::string>& argv) const;
    std::string xwd(const std::string& window) const;

    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace testing_support
