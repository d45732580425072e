#!/usr/bin/env bash
# Writes the list of the program's functions that a start runs up to the first
# frame (cmake/start-order.txt), which the package's link places side by side:
# the pages of code a start touches, and so its resident memory, are then few.
# The built program (not stripped) runs under callgrind in a tmux window of
# 80 x 25 on the bundled sample, as the start-up benchmark runs it; the counts
# are dumped once the browse screen is out. Run it again after a change to the
# start's code (make start-order); a name that no longer exists only leaves its
# function where the link would have put it anyway. With --compare it writes
# nothing and says how many of the functions a start runs the list lacks
# (make bench).
set -euo pipefail
cd "$(dirname "$0")/.."

compare=false
if [ "${1:-}" = --compare ]; then
    compare=true
    shift
fi
program=$(realpath "${1:?usage: start-order.sh [--compare] BUILT_PROGRAM [LIST]}")
list=${2:-cmake/start-order.txt}
for command in tmux valgrind callgrind_control; do
    command -v "$command" >/dev/null || {
        echo "start-order: $command is missing (scripts/install-deps.sh test)" >&2
        exit 1
    }
done

work=$(mktemp -d)
server="start-order-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp samples/HALLFAME "$work/HALLFAME"
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
    "TERM=xterm-256color LC_ALL=C.UTF-8 exec valgrind --tool=callgrind --dump-instr=no \
     --compress-strings=no --demangle=no --callgrind-out-file=$work/counts '$program'"
pid=$(tmux -L "$server" display-message -p '#{pane_pid}')
for _ in $(seq 600); do
    tmux -L "$server" capture-pane -p | grep -q 'Next Pilot' && break
    sleep 0.1
done
tmux -L "$server" capture-pane -p | grep -q 'Next Pilot' || {
    echo "start-order: the browse screen did not come under callgrind" >&2
    exit 1
}
sleep 0.5  # the backup made aside
callgrind_control --dump "$pid" >/dev/null 2>&1
for _ in $(seq 100); do
    [ -s "$work/counts.1" ] && break
    sleep 0.1
done
[ -s "$work/counts.1" ] || {
    echo "start-order: callgrind wrote no counts" >&2
    exit 1
}

# The functions of the program's own object, in the order callgrind lists
# them; its own entries ("(below main)", bare addresses) and its marks of a
# recursion ('2) left out.
{
    echo "# The functions a start runs up to the first frame, placed together by the"
    echo "# link; written by scripts/start-order.sh."
    awk -v program="$program" '
        /^ob=/ { object = substr($0, 4) }
        /^fn=/ && object == program {
            name = substr($0, 4)
            sub(/'"'"'[0-9]+$/, "", name)
            if (name ~ /^[A-Za-z_][A-Za-z0-9_.$]*$/ && !(name in seen)) { seen[name] = 1; print name }
        }' "$work/counts.1"
} >"$work/list"
if $compare; then
    lacking=$(grep -v '^#' "$work/list" | grep -cvxFf <(grep -v '^#' "$list") || true)
    echo "start-order: a start runs $(grep -vc '^#' "$work/list") of the program's functions;" \
        "$list lacks $lacking of them"
    [ "$lacking" = 0 ] || echo "start-order: make start-order writes the list again"
else
    cp "$work/list" "$list"
    echo "start-order: $(grep -vc '^#' "$list") functions in $list"
fi
