#!/usr/bin/env bash
# Checks what `make package` built in the build folder given: the .deb holds
# the program, the man page and the documents where Debian expects them, the
# program is stripped, the page renders without a warning, the version is the
# same everywhere, lintian finds nothing to warn about, and `cmake --install`
# puts the page, the README and the licence in place.
set -euo pipefail

build=${1:-build}
fail() {
    echo "check-package: $*" >&2
    exit 1
}

version=$(sed -n 's/^#define HOFEDIT_VERSION "\(.*\)"$/\1/p' "$build/generated/Version.h")
[ -n "$version" ] || fail "no version in $build/generated/Version.h"
deb="$build/hofedit_${version}_amd64.deb"
[ -f "$deb" ] || fail "$deb was not built"

contents=$(dpkg-deb -c "$deb")
for path in usr/games/hofedit usr/share/man/man1/hofedit.1.gz usr/share/doc/hofedit/copyright \
    usr/share/doc/hofedit/changelog.gz usr/share/doc/hofedit/README.md \
    usr/share/doc/hofedit/CHANGELOG.md; do
    grep -q " \./$path\$" <<<"$contents" || fail "$deb lacks /$path"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked/deb"
file "$unpacked/deb/usr/games/hofedit" | grep -q ', stripped' || fail "the packaged program is not stripped"
[ "$("$unpacked/deb/usr/games/hofedit" --version)" = "hofedit $version" ] ||
    fail "the packaged program is not version $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies computed from the binary"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's Section is not games"

# The page as the man command and groff see it, in UTF-8 and in ASCII.
page="$unpacked/deb/usr/share/man/man1/hofedit.1.gz"
zcat "$page" | grep -q "^\.TH HOFEDIT 1 .* \"hofedit $version\"" || fail "the man page is not for $version"
for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns ($locale): $warnings"
done
warnings=$(zcat "$page" | groff -ww -z -man -Tutf8 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

zcat "$unpacked/deb/usr/share/doc/hofedit/changelog.gz" | head -1 | grep -q "^hofedit ($version) " ||
    fail "the Debian changelog does not start with $version"
grep -m1 '^## ' CHANGELOG.md | grep -q "^## $version " || fail "CHANGELOG.md does not start with $version"

report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
report=$(grep -v '^running with root privileges' <<<"$report" || true)  # CI runs as root
[ -z "$report" ] || fail "lintian: $report"

DESTDIR="$unpacked/install" cmake --install "$build" --prefix /usr/local >/dev/null
for path in bin/hofedit share/man/man1/hofedit.1 share/doc/hofedit/README.md \
    share/doc/hofedit/LICENSE share/doc/hofedit/CHANGELOG.md; do
    [ -f "$unpacked/install/usr/local/$path" ] || fail "cmake --install did not put $path in place"
done

# The Windows zip: the files a user needs, in one folder named after the
# version, and a program that needs no DLL beyond Windows' own.
zip="$build/hofedit-$version-windows-x64.zip"
[ -f "$zip" ] || fail "$zip is missing"
folder="hofedit-$version-windows-x64"
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
wanted=$(printf '%s\n' "$folder/" "$folder/hofedit.exe" "$folder/README.txt" "$folder/LICENSE" \
    "$folder/CHANGELOG.md" "$folder/MANUAL.txt" | sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] || fail "the zip holds $listed instead of $wanted"
mkdir -p "$unpacked/zip"
unzip -q "$zip" -d "$unpacked/zip"
dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/zip/$folder/hofedit.exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.DLL MSVCRT.DLL WINMM.DLL " ] || fail "hofedit.exe needs these DLLs: $dlls"
grep -q "^NAME" "$unpacked/zip/$folder/MANUAL.txt" || fail "MANUAL.txt is not the manual as text"
# The README for Windows: Windows' own line ends and folders, nothing to build.
readme="$unpacked/zip/$folder/README.txt"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] || fail "README.txt has lines not ending in CR LF"
grep -q "hofedit $version for Windows" "$readme" || fail "README.txt does not name version $version"
grep -q '%LOCALAPPDATA%\\hofedit\\history' "$readme" || fail "README.txt does not name the history folder"
if grep -Eqw 'make|apt|apt-get|XDG_STATE_HOME' "$readme"; then fail "README.txt speaks of building or of Linux"; fi
if grep -q $'\e' "$unpacked/zip/$folder/MANUAL.txt"; then fail "MANUAL.txt holds escape sequences"; fi

echo "check-package: $deb is complete and lintian-clean; $zip is complete"
