#!/bin/bash
# Throughput of the processor (seg_eval) and of jieba (python3-jieba, precise mode) on the same
# text, measured one after the other in one run: MB of UTF-8 input per second of segmentation,
# loading excluded, and their ratio. Default text: the held-out corpus days (28-31 January) with a
# data directory built from 1-27 January, as bench/accuracy.sh uses them.
#
#   bench/throughput_vs_jieba.sh [--build DIR] [--shared DIR] [--text FILE --data DIR] [--repeat N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
shared=$root/../shared/data
text=""
data=""
repeat=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    --text) text=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--shared DIR] [--text FILE --data DIR] [--repeat N]" >&2; exit 2 ;;
  esac
done
py=/usr/bin/python3
$py -c "import jieba" 2>/dev/null || { echo "throughput: python3-jieba missing: skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -z "$text" ]; then
  zip=$shared/pfr1998/199801.zip
  [ -f "$zip" ] || { echo "throughput: corpus missing ($zip): skipped"; exit 0; }
  bash "$root/tools/corpus_tables.sh" --days 1-27 --build "$build" --shared "$shared" --out "$tmp/tables" \
    --data "$tmp/Data" 2>"$tmp/build.log" >/dev/null || { cat "$tmp/build.log" >&2; exit 1; }
  mkdir -p "$tmp/corpus"
  (cd "$tmp/corpus" && cmake -E tar xf "$zip")
  "$build/tools/corpus_tables" gold --days 28-31 "$tmp/corpus/199801.txt" "$tmp/one.txt" "$tmp/gold.txt"
  data=$tmp/Data
else
  cp "$text" "$tmp/one.txt"
fi
# A longer text, so that both timings are well above the clock's grain.
for _ in $(seq "$repeat"); do cat "$tmp/one.txt"; done > "$tmp/test.txt"

ours=$("$build/bench/seg_eval" --data "$data" --pos "$tmp/test.txt" "$tmp/out.txt" 2>&1 | sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p')
ours_plain=$("$build/bench/seg_eval" --data "$data" "$tmp/test.txt" "$tmp/out.txt" 2>&1 | sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p')
theirs=$($py - "$tmp/test.txt" <<'PY'
import sys, time, jieba
jieba.setLogLevel(60)
jieba.initialize()
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
size = sum(len(l.encode("utf-8")) + 1 for l in lines)
t = time.perf_counter()
out = ["  ".join(jieba.cut(l, HMM=True)) for l in lines]
dt = time.perf_counter() - t
print("%.2f" % (size / 1e6 / dt))
PY
)
echo "processor, tagged:   $ours MB/s"
echo "processor, untagged: $ours_plain MB/s"
echo "jieba (precise, HMM): $theirs MB/s"
awk -v a="$ours" -v b="$ours_plain" -v j="$theirs" \
  'BEGIN { printf "ratio processor/jieba: tagged %.2f, untagged %.2f\n", a / j, b / j }'
