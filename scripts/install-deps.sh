#!/usr/bin/env bash
# Installs what building (argument "build"), building the Debian package
# ("package"), building the browser version ("web"), cross-compiling the
# Windows program ("windows") or building and testing (no argument, or
# "test") hofedit needs, where it is missing. On Debian as
# root it uses apt-get; elsewhere it says what to install.
set -euo pipefail

missing=()
need() {  # need <package> <test command...>
    local package=$1
    shift
    "$@" >/dev/null 2>&1 || missing+=("$package")
}
installed() {  # installed <package>: for packages that bring no command or file of a fixed path
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

need cmake command -v cmake
need g++ command -v g++
need make command -v make
need libncurses-dev test -f /usr/include/curses.h
need nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
need libasound2-dev test -f /usr/include/alsa/asoundlib.h
need lld command -v ld.lld  # the release link: the start's code together
# clang can build a libFuzzer target with the sanitizers (make fuzz).
links_fuzzer() {
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null
}

if [ "${1:-test}" = test ] || [ "${1:-test}" = package ]; then
need dpkg-dev command -v dpkg-shlibdeps
fi
if [ "${1:-test}" = test ]; then
need lintian command -v lintian
need groff-base command -v groff
need man-db command -v man
need file command -v file
need libgtest-dev test -f /usr/include/gtest/gtest.h
need libbenchmark-dev test -f /usr/include/benchmark/benchmark.h  # make bench
need valgrind test -f /usr/include/valgrind/callgrind.h  # make bench: instructions per key
need strace command -v strace  # make bench: system calls per key
need ncurses-term test -e /usr/share/terminfo/p/putty
need foot-terminfo test -e /usr/share/terminfo/f/foot
need util-linux command -v setpriv
need binutils command -v readelf  # the program's linked libraries
need procps command -v pkill
need tmux command -v tmux
need clang command -v clang++
need libclang-rt-dev links_fuzzer
# Real terminal emulators on a virtual X server, real key events, screenshots.
need xvfb command -v Xvfb
need xdotool command -v xdotool
need x11-xkb-utils command -v setxkbmap
need x11-apps command -v xwd
need netpbm command -v pnmtopng
need xterm command -v xterm
need kitty command -v kitty
need alacritty command -v alacritty
need fonts-dejavu-core test -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
# kitty and alacritty load OpenGL at run time; Mesa's llvmpipe draws without a GPU.
for package in libgl1 libegl1 libglx-mesa0 libegl-mesa0 libgl1-mesa-dri; do
    need "$package" installed "$package"
done
# alacritty also loads these at run time without depending on them.
for package in libxcursor1 libxrandr2 libxi6; do
    need "$package" installed "$package"
done
fi

# The browser version: emscripten, the screen font, Python's web server for
# make web-demo; its tests drive Debian's Chromium, Firefox ESR and WebKitGTK
# from Node.js.
if [ "${1:-test}" = test ] || [ "${1:-test}" = web ]; then
need emscripten command -v emcc
need fonts-pc test -f /usr/share/fonts/pc/Px_IBM_VGA9.ttf
need python3 command -v python3
fi
if [ "${1:-test}" = test ]; then
need chromium command -v chromium
need firefox-esr command -v firefox-esr
need pulseaudio command -v pulseaudio  # a sound server for Firefox's audio clock
# WebKitGTK's MiniBrowser, driven by WebKitWebDriver under Xvfb.
need webkit2gtk-driver command -v WebKitWebDriver
need libwebkit2gtk-4.1-0 test -x /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
need nodejs command -v node
need npm command -v npm
fi

# The Windows console program (make windows), cross-compiled with mingw-w64's
# posix-threads compilers; its tests run it under Wine, with GoogleTest built
# from Debian's sources for it, and make package zips it.
if [ "${1:-test}" = test ] || [ "${1:-test}" = windows ]; then
need mingw-w64 test -d /usr/x86_64-w64-mingw32/include
need g++-mingw-w64-x86-64-posix command -v x86_64-w64-mingw32-g++-posix
fi
if [ "${1:-test}" = test ]; then
need wine command -v wine
need googletest test -f /usr/src/googletest/CMakeLists.txt
fi
if [ "${1:-test}" = test ] || [ "${1:-test}" = package ]; then
need zip command -v zip
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # One install at a time: builds running side by side share the package database.
    exec 9>/var/lock/hofedit-install-deps.lock
    flock 9
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "hofedit needs these to build and test; please install them: ${missing[*]}" >&2
    echo "(on Debian or Ubuntu: sudo apt-get install ${missing[*]})" >&2
    exit 1
fi
