#!/usr/bin/env bash
# Plays a set of self-play games and sums up the share of searched moves that
# ran at level 4 with no demotion.
#
# usage: tools/selfplay/run_set.sh [--info1 TEXT]... [--info2 TEXT]... ENGINE TURN_MS FIRST_SEED LAST_SEED OUT_DIR [CORE...]
#
# Four lanes, one per board size and rule (15 and 20 lines, rules 0 and 1),
# play the seeds FIRST_SEED..LAST_SEED one game after another; the lanes run
# at once, each pinned to its CORE when four cores are given. One file per
# game goes to OUT_DIR, and the summary to standard output. --info1 and
# --info2 (a key and a value, e.g. "deep_search 1") are handed to every game
# for the first and the second engine (selfplay.py); for an engine in deep
# mode the summary gives the median of its deepest levels per searched move
# over the whole set.
set -euo pipefail

usage() {
    grep -m1 '^# usage' "$0" | sed 's/^# //' >&2
    exit 2
}

# A key and a value that fit on the INFO line, as selfplay.py takes them.
info_text_ok() {
    local LC_ALL=C
    [[ $1 =~ ^[!-~]+\ [!-~]([\ -~]*[!-~])?$ ]]
}

infos=()
arguments=()
while [ $# -gt 0 ]; do
    case $1 in
        --info1 | --info2)
            if [ $# -lt 2 ] || ! info_text_ok "$2"; then usage; fi
            infos+=("$1" "$2")
            shift 2
            ;;
        --*) usage ;;
        *)
            arguments+=("$1")
            shift
            ;;
    esac
done
if [ ${#arguments[@]} -ne 5 ] && [ ${#arguments[@]} -ne 9 ]; then usage; fi
set -- "${arguments[@]}"
engine=$1 turn_ms=$2 first=$3 last=$4 out=$5
shift 5
cores=("$@")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

lane() {
    local index=$1 size=$2 rule=$3
    local pin=()
    if [ ${#cores[@]} -eq 4 ]; then pin=(taskset -c "${cores[$index]}"); fi
    for seed in $(seq "$first" "$last"); do
        "${pin[@]}" python3 "$here/selfplay.py" "${infos[@]}" "$engine" "$turn_ms" "$size" \
            "$rule" "$seed" > "$out/game_${size}_${rule}_${seed}.txt" 2>&1 || true
    done
}

lane 0 15 0 &
lane 1 15 1 &
lane 2 20 0 &
lane 3 20 1 &
wait

cat "$out"/game_*.txt | python3 -c '
import json, re, statistics, sys
searched = top = games = 0
low = []
deep = {}  # engine number: the deepest level of each of its searched moves
for line in sys.stdin:
    m = re.search(r"searched (\d+), level 4 undemoted (\d+)", line)
    if not m:
        print("not a result:", line.strip())
        continue
    games += 1
    searched += int(m.group(1))
    top += int(m.group(2))
    for engine, depths in re.findall(r"engine (\d) deep: [^;]*depths (\[[\d, ]*\])", line):
        deep.setdefault(engine, []).extend(json.loads(depths))
    levels = re.search(r"game levels \[(.*?)\]", line).group(1)
    if any(level.strip() not in ("4", "deep") for level in levels.split(",")):
        low.append(line.split(":")[0])
if searched or not deep:
    print(f"{games} games: searched {searched}, level 4 undemoted {top}, "
          f"share {100.0 * top / max(searched, 1):.1f} %")
    print("games with an engine calibrated below level 4:", len(low))
    for game in low:
        print("  " + game)
for engine, depths in sorted(deep.items()):
    if depths:
        print(f"engine {engine} deep: median depth {statistics.median(depths):g} over "
              f"{len(depths)} searched moves")
    else:
        print(f"engine {engine} deep: no searched moves")'
