#!/bin/bash
# Accuracy of the segmenter on the held-out corpus days: builds a data directory from 1-27 January,
# segments and tags 28-31 January with seg_eval, and prints word precision, recall and F1,
# out-of-vocabulary recall, tagging accuracy on correctly segmented words and person-name
# precision and recall (gold names: runs of nr tokens, a surname token joined with the given-name
# token after it). Fails when F1 drops below the floor.
#
#   bench/accuracy.sh [--build DIR] [--shared DIR] [--extra FILE|none]
# (KEEP_TMP=1 keeps the work folder with the gold and output files and prints its name.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
shared=$root/../shared/data
extra=()
# The figure the segmenter reaches (0.9617), less 0.005, rounded down.
f1_floor=0.956
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    --extra) extra=(--extra "$2"); shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--shared DIR] [--extra FILE]" >&2; exit 2 ;;
  esac
done
zip=$shared/pfr1998/199801.zip
if [ ! -f "$zip" ]; then
  echo "accuracy: corpus missing ($zip): skipped"
  exit 0
fi
seg_eval=$build/bench/seg_eval
[ -x "$seg_eval" ] || { echo "accuracy: $seg_eval missing (build with benchmarks)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT; [ -n "${KEEP_TMP:-}" ] && trap - EXIT && echo "tmp: $tmp" >&2
bash "$root/tools/corpus_tables.sh" --days 1-27 --build "$build" --shared "$shared" --out "$tmp/tables" \
  --data "$tmp/Data" "${extra[@]}" 2>"$tmp/build.log" || { cat "$tmp/build.log" >&2; exit 1; }
mkdir -p "$tmp/corpus"
(cd "$tmp/corpus" && cmake -E tar xf "$zip")
"$build/tools/corpus_tables" gold --days 28-31 "$tmp/corpus/199801.txt" "$tmp/test.txt" "$tmp/gold.txt"
"$seg_eval" --data "$tmp/Data" --pos "$tmp/test.txt" "$tmp/out.txt"
"$build/tools/corpus_tables" score --days 1-27 "$tmp/corpus/199801.txt" "$tmp/gold.txt" "$tmp/out.txt" | tee "$tmp/score.txt"
f1=$(sed -n 's/^word precision .* F1 \([0-9.]*\)$/\1/p' "$tmp/score.txt")
if awk -v f="$f1" -v m="$f1_floor" 'BEGIN { exit !(f < m) }'; then
  echo "accuracy: word F1 $f1 below $f1_floor" >&2
  exit 1
fi
