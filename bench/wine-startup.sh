#!/usr/bin/env bash
# hofedit.exe's size, and its time from start to the first frame under Wine
# against a minimal console program of our own (bench/peer/console_peer.c:
# it opens the console, writes one screen with WriteConsoleOutputW and waits
# for a key) started the same way, and against the Linux build: each started
# in a tmux pane on a copy of the sample, the time taken until the browse
# screen's last line shows; the programs' runs interleaved, run by run; the
# medians with their quartiles, and the median of the pairwise ratios. What
# Wine itself costs is the peer's time; what hofedit adds, the difference.
#   wine-startup.sh HOFEDIT_EXE LINUX_HOFEDIT WORK_DIR
set -euo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
mkdir -p "$3"
work=$(realpath "$3")
runs=${RUNS:-11}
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
# The first and third quartiles of the values, "q1-q3".
quartiles() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 3) / 4)] "-" v[int((3 * NR + 3) / 4)] }'; }

peer="$work/console_peer.exe"
# mingw-w64's C compiler, which make windows installs with its C++ one.
windows_cc=$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc) ||
    { echo "mingw-w64's gcc is missing: scripts/install-deps.sh windows installs it" >&2; exit 1; }
"$windows_cc" -O2 -s -o "$peer" "$source_dir/bench/peer/console_peer.c"
wine_env="env WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all 'WINEDLLOVERRIDES=winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d'"
wine_run="$wine_env wine '$exe' --sound=off"
peer_run="$wine_env wine '$peer'"
# The Linux build keeps its versions in the bench's own folder, not the user's.
linux_run="env 'XDG_STATE_HOME=$work/state' '$linux' --sound=off"
# The first start under Wine loads its DLLs from disk.
first_frame "$wine_run" >/dev/null
first_frame "$peer_run" >/dev/null
wine_times=() peer_times=() linux_times=() ratios=()
for _ in $(seq "$runs"); do
    w=$(first_frame "$wine_run")
    p=$(first_frame "$peer_run")
    l=$(first_frame "$linux_run")
    wine_times+=("$w") peer_times+=("$p") linux_times+=("$l")
    ratios+=("$(awk -v w="$w" -v p="$p" 'BEGIN { printf "%.3f", (p > 0 ? w / p : 0) }')")
done
wine_ms=$(printf '%s\n' "${wine_times[@]}" | median)
peer_ms=$(printf '%s\n' "${peer_times[@]}" | median)
linux_ms=$(printf '%s\n' "${linux_times[@]}" | median)

size=$(stat -c %s "$exe")
echo "hofedit.exe: $size bytes ($(( size / 1024 )) KiB)"
echo "start to first frame in a tmux pane, median (quartiles) of $runs interleaved runs:"
echo "  hofedit.exe under Wine    $wine_ms ms ($(printf '%s\n' "${wine_times[@]}" | quartiles))"
echo "  console peer under Wine   $peer_ms ms ($(printf '%s\n' "${peer_times[@]}" | quartiles)): what Wine itself costs"
echo "  Linux build               $linux_ms ms ($(printf '%s\n' "${linux_times[@]}" | quartiles))"
echo "what hofedit.exe adds to Wine's own start: $(( wine_ms - peer_ms )) ms"
echo "ratio hofedit.exe / console peer: median of pairs $(printf '%s\n' "${ratios[@]}" | median) ($(printf '%s\n' "${ratios[@]}" | quartiles))"
awk -v w="$wine_ms" -v l="$linux_ms" 'BEGIN { printf "ratio Wine / Linux: %.1f\n", (l > 0 ? w / l : 0) }'
