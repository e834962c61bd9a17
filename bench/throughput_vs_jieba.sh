#!/bin/bash
# Single-thread throughput of seg_eval and of jieba (Debian's python3-jieba) on the same UTF-8 text,
# one sentence a line, with and without tagging; prints MB/s of each and their ratios.
#
#   bench/throughput_vs_jieba.sh TEXT [--build DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
text=${1:?usage: $0 TEXT [--build DIR]}
build=$root/build
[ "${2:-}" = --build ] && build=$3
py=/usr/bin/python3
"$py" -c 'import jieba' 2>/dev/null || { echo "python3-jieba missing (apt-get install python3-jieba)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate() { sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p'; }
ours_pos=$("$build/bench/seg_eval" --data "$build/Data" --pos "$text" "$tmp/a" 2>&1 | rate)
ours=$("$build/bench/seg_eval" --data "$build/Data" "$text" "$tmp/b" 2>&1 | rate)
read -r jieba jieba_pos < <("$py" - "$text" <<'PY'
import sys, time, logging
import jieba, jieba.posseg
jieba.setLogLevel(logging.WARNING)
jieba.initialize()
data = open(sys.argv[1], encoding="utf-8").read()
lines = data.split("\n")
mb = len(data.encode("utf-8")) / 1e6
def run(fn):
    t = time.perf_counter()
    out = [fn(l) for l in lines]
    return mb / (time.perf_counter() - t)
plain = run(lambda l: "  ".join(jieba.cut(l, HMM=True)))
tagged = run(lambda l: "  ".join(w + "/" + f for w, f in jieba.posseg.cut(l, HMM=True)))
print("%.2f %.2f" % (plain, tagged))
PY
)
echo "words only: seg_eval $ours MB/s, jieba $jieba MB/s, ratio $(awk -v a="$ours" -v b="$jieba" 'BEGIN{printf "%.2f", a/b}')"
echo "tagged:     seg_eval $ours_pos MB/s, jieba $jieba_pos MB/s, ratio $(awk -v a="$ours_pos" -v b="$jieba_pos" 'BEGIN{printf "%.2f", a/b}')"
