#!/usr/bin/env bash
# The README's table of what install-deps installs must name exactly the
# packages the script installs: run by make test, so that neither drifts.
set -euo pipefail
cd "$(dirname "$0")/.."

script=$( {
    sed -n 's/^ *need \([^ "$]*\) .*/\1/p' scripts/install-deps.sh
    sed -n 's/^ *for package in \(.*\); do$/\1/p' scripts/install-deps.sh | tr ' ' '\n'
} | sort -u)
readme=$(sed -n '/^### What install-deps installs/,/^##/p' README.md | grep '^| `' |
    awk -F'|' '{print $4}' | tr ',' '\n' | sed -n 's/.*`\([^`]*\)`.*/\1/p' | sort -u)

if [ "$script" != "$readme" ]; then
    echo "README.md's table of what install-deps installs differs from scripts/install-deps.sh:" >&2
    diff <(echo "$readme") <(echo "$script") | sed -n 's/^< /  only in the README: /p; s/^> /  only in the script: /p' >&2
    exit 1
fi
