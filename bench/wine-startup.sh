#!/usr/bin/env bash
# hofedit.exe's size, and its time from start to the first frame under Wine
# against the Linux build's on this machine: each started in a tmux pane on
# a copy of the sample, the time taken until the browse screen shows, the
# median of several runs; then the ratio.
#   wine-startup.sh HOFEDIT_EXE LINUX_HOFEDIT WORK_DIR
set -euo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
mkdir -p "$3"
work=$(realpath "$3")
runs=${RUNS:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in wine tmux; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 1; }
done
[ -f "$exe" ] || { echo "$exe is missing: make windows builds it" >&2; exit 1; }

mkdir -p "$work"
export WINEPREFIX="$work/wine-prefix"
"$source_dir/tests/windows/wine.sh" start "$WINEPREFIX"
trap '"$source_dir/tests/windows/wine.sh" stop "$WINEPREFIX"; tmux -L hofedit-bench kill-server 2>/dev/null || true' EXIT
game="$work/game"

# Milliseconds from starting the command in a fresh pane to the first frame.
first_frame() {
    rm -rf "$game" && mkdir -p "$game" && cp "$source_dir/samples/HALLFAME" "$game/HALLFAME"
    tmux -L hofedit-bench kill-server 2>/dev/null || true
    tmux -L hofedit-bench -f /dev/null new-session -d -x 80 -y 25 -c "$game" "sleep 60"
    tmux -L hofedit-bench set-option -g remain-on-exit on
    local start end
    start=$(date +%s%N)
    tmux -L hofedit-bench respawn-pane -k -t 0 -c "$game" "$1"
    until tmux -L hofedit-bench capture-pane -p -t 0 2>/dev/null | grep -q "SPACEBAR - Next Pilot"; do
        sleep 0.005
        if [ $(( ($(date +%s%N) - start) / 1000000 )) -gt 30000 ]; then
            echo "no first frame within 30 s from: $1" >&2
            exit 1
        fi
    done
    end=$(date +%s%N)
    tmux -L hofedit-bench kill-server 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

wine_run="env WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all 'WINEDLLOVERRIDES=winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d' wine '$exe' --sound=off"
# The Linux build keeps its versions in the bench's own folder, not the user's.
linux_run="env 'XDG_STATE_HOME=$work/state' '$linux' --sound=off"
first_frame "$wine_run" >/dev/null  # the first start under Wine loads its DLLs from disk
wine_times=$(for _ in $(seq "$runs"); do first_frame "$wine_run"; done)
linux_times=$(for _ in $(seq "$runs"); do first_frame "$linux_run"; done)
wine_ms=$(median <<<"$wine_times")
linux_ms=$(median <<<"$linux_times")

size=$(stat -c %s "$exe")
echo "hofedit.exe: $size bytes ($(( size / 1024 )) KiB)"
echo "start to first frame, median of $runs in a tmux pane: under Wine $wine_ms ms, Linux build $linux_ms ms"
awk -v w="$wine_ms" -v l="$linux_ms" 'BEGIN { printf "ratio Wine / Linux: %.1f\n", (l > 0 ? w / l : 0) }'
