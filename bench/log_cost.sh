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
build=$root/build
shared=$root/../shared/data
runs=5
text=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "usage: $0 [TEXT] [--build DIR] [--shared DIR] [--runs N]" >&2; exit 2 ;;
    *) text=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift ;;
  esac
done
for tool in node npm hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done
seg_eval=$build/bench/seg_eval
core_bench=$build/bench/CoreBench
node_dir=$build/bench-node
if [ ! -d "$node_dir/node_modules/@node-rs/jieba" ]; then
  mkdir -p "$node_dir"
  npm install --prefix "$node_dir" --no-audit --no-fund --silent @node-rs/jieba@2.0.3 >&2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -z "$text" ]; then
  zip=$shared/pfr1998/199801.zip
  [ -f "$zip" ] || { echo "corpus missing ($zip); give a TEXT" >&2; exit 2; }
  mkdir -p "$tmp/corpus"
  (cd "$tmp/corpus" && cmake -E tar xf "$zip")
  "$build/tools/corpus_tables" gold --days 1-31 "$tmp/corpus/199801.txt" "$tmp/text.txt" "$tmp/gold.txt" >/dev/null
  rm -rf "$tmp/corpus" "$tmp/gold.txt"
  text=$tmp/text.txt
fi
cat >"$tmp/jieba.js" <<'JS'
// node jieba.js MODE IN OUT: MODE "cut" (words) or "tag" (word/tag), HMM on, line by line.
const fs = require('fs');
const { Jieba } = require('@node-rs/jieba');
const { dict } = require('@node-rs/jieba/dict');
const [mode, inFile, outFile] = process.argv.slice(2);
const jieba = Jieba.withDict(dict);
const out = [];
for (const line of fs.readFileSync(inFile, 'utf8').split('\n')) {
  if (mode === 'tag') {
    out.push(jieba.tag(line, true).filter((t) => t.word.trim() !== '').map((t) => t.word + '/' + t.tag).join('  '));
  } else {
    out.push(jieba.cut(line, true).filter((w) => w.trim() !== '').join('  '));
  }
}
fs.writeFileSync(outFile, out.join('\n'));
JS
export NODE_PATH=$node_dir/node_modules

# A start folder whose Data shows the build's files, with the log switched on.
mkdir -p "$tmp/logon/Data" "$tmp/run"
for f in "$build"/Data/*; do
  [ "$(basename "$f")" = Configure.xml ] || ln -s "$f" "$tmp/logon/Data/"
done
sed 's|<Log>off</Log>|<Log>on</Log>|' "$build/Data/Configure.xml" >"$tmp/logon/Data/Configure.xml"
grep -q '<Log>off</Log>' "$build/Data/Configure.xml" || echo "note: $build/Data/Configure.xml does not switch the log off" >&2

cd "$tmp/run"
mb=$(awk -v b="$(wc -c <"$text")" 'BEGIN { printf "%.3f", b / 1e6 }')
hyperfine --runs "$runs" --warmup 1 --export-json "$tmp/times.json" --style none \
  -n words-off "$seg_eval --data $build/Data $text $tmp/a" \
  -n words-jieba "node $tmp/jieba.js cut $text $tmp/b" \
  -n tagged-off "$seg_eval --data $build/Data --pos $text $tmp/c" \
  -n tagged-jieba "node $tmp/jieba.js tag $text $tmp/d" >/dev/null
rate() { sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p'; }
inproc() { "$seg_eval" "$@" "$text" "$tmp/x" 2>&1 | rate; }
in_words_off=$(inproc --data "$build/Data")
in_tagged_off=$(inproc --data "$build/Data" --pos)
bench() {
  CORE_BENCH_DIR=$1 "$core_bench" --benchmark_filter='BM_SegmentThreads/.*threads:(1|8)$' \
    --benchmark_out="$2" --benchmark_out_format=json >/dev/null 2>&1
}
bench "$build" "$tmp/core-off.json"
bench "$tmp/logon" "$tmp/core-on.json"
log_bytes=$(cat "$tmp"/logon/*.log "$tmp"/run/*.log 2>/dev/null | wc -c)
python3 - "$tmp" "$mb" "$in_words_off" "$in_tagged_off" "$log_bytes" <<'PY'
import json, sys
tmp, mb = sys.argv[1], float(sys.argv[2])
inproc = {"words": sys.argv[3], "tagged": sys.argv[4]}
res = {r["command"]: r for r in json.load(open(tmp + "/times.json"))["results"]}
print("text: %.2f MB; seg_eval whole process, mean of %d runs (MB/s), in-process rate in brackets:"
      % (mb, len(res["words-off"]["times"])))
for kind in ("words", "tagged"):
    off, jb = (mb / res["%s-%s" % (kind, k)]["mean"] for k in ("off", "jieba"))
    print("  %-7s seg_eval %6.2f (%s), jieba %6.2f; ratio %.2f" % (kind + ":", off, inproc[kind], jb, off / jb))
print("CoreBench BM_SegmentThreads (tagged, MB/s of GBK text):")
def rates(path):
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        out[b["name"].rsplit(":", 1)[1]] = b["bytes_per_second"] / 1e6
    return out
off, on = rates(tmp + "/core-off.json"), rates(tmp + "/core-on.json")
for t in sorted(off, key=int):
    print("  %s thread(s): log off %7.2f, log on %7.2f, off/on %.2f" % (t, off[t], on[t], off[t] / on[t]))
print("log written by CoreBench with the log on: %.1f MB" % (int(sys.argv[5]) / 1e6))
PY
