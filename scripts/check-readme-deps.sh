#!/usr/bin/env bash
# The table of what install-deps installs in BUILDING.md (which the README
# links to) must name exactly the packages the script installs: run by make
# test, so that neither drifts.
set -euo pipefail
cd "$(dirname "$0")/.."

script=$( {
    sed -n 's/^ *need \([^ "$]*\) .*/\1/p' scripts/install-deps.sh
    sed -n 's/^ *for package in \(.*\); do$/\1/p' scripts/install-deps.sh | tr ' ' '\n'
} | sort -u)
readme=$(sed -n '/^## What install-deps installs/,/^##/p' BUILDING.md | grep '^| `' |
    awk -F'|' '{print $4}' | tr ',' '\n' | sed -n 's/.*`\([^`]*\)`.*/\1/p' | sort -u)

if [ "$script" != "$readme" ]; then
    echo "BUILDING.md's table of what install-deps installs differs from scripts/install-deps.sh:" >&2
    diff <(echo "$readme") <(echo "$script") | sed -n 's/^< /  only in BUILDING.md: /p; s/^> /  only in the script: /p' >&2
    exit 1
fi

# The README is the player's: the two commands at its top, then the player's
# matters; building and testing are in BUILDING.md, which it links to.
first=$(grep -m1 '^## ' README.md)
if [ "$first" != "## The two commands" ] || ! sed -n '/^## The two commands/,/^## /p' README.md |
    grep -q '^make demo ' || ! sed -n '/^## The two commands/,/^## /p' README.md | grep -q '^make test '; then
    echo "README.md must begin with the two commands, make demo and make test" >&2
    exit 1
fi
if ! grep -q '(BUILDING.md)' README.md; then
    echo "README.md must link to BUILDING.md" >&2
    exit 1
fi
for word in fuzz install-deps ctest playwright Xvfb lintian; do
    if grep -qi -- "$word" README.md; then
        echo "README.md speaks of '$word': building and testing belong in BUILDING.md" >&2
        exit 1
    fi
done
