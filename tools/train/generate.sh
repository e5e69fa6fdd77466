#!/usr/bin/env bash
# Generates the training set: self-play games of the strong search at
# 20,000 nodes a move on 15x15 and 20x20, rules 0, 1 and renju, some 2.4
# million positions in all (tools/train/README.md).
#
# usage: tools/train/generate.sh OUT_DIR [JOBS]
#
# Each set is played in chunks of 1,000 games, one file a chunk,
# OUT_DIR/SIZE_rRULE_FIRSTSEED.bin; a chunk already there is skipped, so that
# a stopped run picks up where it was. JOBS processes play at once (all
# cores by default); the files do not depend on it. MAVIK_SELFPLAY names the
# program (build/mavik-selfplay by default). At the end the counts of every
# file are written to OUT_DIR/stats.txt.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    grep -m1 '^# usage' "$0" | sed 's/^# //' >&2
    exit 2
fi
out_dir=$1
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")/../.." && pwd)
selfplay=${MAVIK_SELFPLAY:-$here/build/mavik-selfplay}
nodes=20000
chunk=1000

# size rule games first-seed: each set's seeds are its own.
sets=(
    "15 0 16000 10000001"
    "15 1 12000 20000001"
    "15 4 16000 30000001"
    "20 0 10000 40000001"
    "20 1 10000 50000001"
)

mkdir -p "$out_dir"
for set in "${sets[@]}"; do
    read -r size rule games first <<<"$set"
    for ((done_games = 0; done_games < games; done_games += chunk)); do
        seed=$((first + done_games))
        file=$out_dir/${size}_r${rule}_${seed}.bin
        [ -e "$file" ] && continue
        count=$((games - done_games < chunk ? games - done_games : chunk))
        echo "$(date -u +%H:%M:%S) ${size}x${size} rule $rule: games $done_games to $((done_games + count)) of $games"
        "$selfplay" --quiet --size "$size" --rule "$rule" --nodes "$nodes" --games "$count" \
            --seed "$seed" --jobs "$jobs" "$file"
    done
done
"$selfplay" --stats "$out_dir"/*_r*_*.bin >"$out_dir/stats.txt"
cat "$out_dir/stats.txt"
