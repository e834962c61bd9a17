#!/bin/bash
# What the log costs: segmentation throughput with the data directory as shipped (<Log>off</Log>)
# and with the log switched on, beside jieba's Rust build (@node-rs/jieba from npm, run by node),
# in one run on the same machine.
#   - seg_eval (one thread, words only and tagged; it always starts with the log off): whole
#     process timed by hyperfine, in MB of input per second, and the in-process rate it prints.
#   - CoreBench BM_SegmentThreads (1 and 8 threads, tagged, through the public call): on the
#     build's Data as shipped, and on a copy whose Configure.xml has <Log>on</Log>.
#
#   bench/log_cost.sh [TEXT] [--build DIR] [--shared DIR] [--runs N]
# Without TEXT the text is the whole corpus month (1-31 January) as plain text. Log files go to a
# temporary folder.
# @node-rs/jieba is installed (npm, pinned version) into DIR/bench-node on the first run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/jieba_common.sh"
jieba_args "$@"
core_bench=$build/bench/CoreBench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
jieba_setup

# A start folder whose Data shows the build's files, with the log switched on.
mkdir -p "$tmp/logon/Data" "$tmp/run"
for f in "$build"/Data/*; do
  [ "$(basename "$f")" = Configure.xml ] || ln -s "$f" "$tmp/logon/Data/"
done
sed 's|<Log>off</Log>|<Log>on</Log>|' "$build/Data/Configure.xml" >"$tmp/logon/Data/Configure.xml"
grep -q '<Log>off</Log>' "$build/Data/Configure.xml" || echo "note: $build/Data/Configure.xml does not switch the log off" >&2

cd "$tmp/run"
jieba_side_by_side
bench() {
  CORE_BENCH_DIR=$1 "$core_bench" --benchmark_filter='BM_SegmentThreads/.*threads:(1|8)$' \
    --benchmark_out="$2" --benchmark_out_format=json >/dev/null 2>&1
}
bench "$build" "$tmp/core-off.json"
bench "$tmp/logon" "$tmp/core-on.json"
log_bytes=$(cat "$tmp"/logon/*.log "$tmp"/run/*.log 2>/dev/null | wc -c)
python3 - "$tmp" "$log_bytes" <<'PY'
import json, sys
tmp = sys.argv[1]
print("CoreBench BM_SegmentThreads (tagged, MB/s of GBK text):")
def rates(path):
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        out[b["name"].rsplit(":", 1)[1]] = b["bytes_per_second"] / 1e6
    return out
off, on = rates(tmp + "/core-off.json"), rates(tmp + "/core-on.json")
for t in sorted(off, key=int):
    print("  %s thread(s): log off %7.2f, log on %7.2f, off/on %.2f" % (t, off[t], on[t], off[t] / on[t]))
print("log written by CoreBench with the log on: %.1f MB" % (int(sys.argv[2]) / 1e6))
PY
