# Sourced by the scripts that compare with jieba: the corpus text (corpus_days), and for those that
# time seg_eval beside jieba's Rust build (@node-rs/jieba from npm, run by node) their arguments,
# jieba's install and driver script, and the side-by-side timing.
# The caller sets `root` (the source tree) and makes `tmp` (a scratch folder it removes).
. "$root/bench/corpus_common.sh"

# jieba_args "$@": reads [TEXT] [--build DIR] [--shared DIR] [--runs N] into text, build (an absolute
# path), shared and runs; defaults: build/ of the tree, ../shared/data, 5 runs, no text.
jieba_args() {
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
}

# corpus_days DAYS OUT: the corpus days DAYS (e.g. 1-31) as plain text, one paragraph a line, in OUT.
corpus_days() {
  zip=$shared/pfr1998/199801.zip
  [ -f "$zip" ] || { echo "corpus missing ($zip)" >&2; exit 2; }
  corpus_unpack "$tmp/corpus"
  "$build/tools/corpus_tables" gold --days "$1" "$tmp/corpus/199801.txt" "$2" "$tmp/corpus/gold.txt" >/dev/null
  rm -rf "$tmp/corpus"
}

# jieba_setup: checks for node, npm, hyperfine and seg_eval; installs @node-rs/jieba (pinned
# version) into $build/bench-node on the first run; sets text to the corpus month when no TEXT was
# given; writes $tmp/jieba.js ("node jieba.js MODE IN OUT", MODE "cut" for words or "tag" for
# word/tag, HMM on, line by line) and exports NODE_PATH for it.
jieba_setup() {
  local tool
  for tool in node npm hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
  done
  seg_eval=$build/bench/seg_eval
  [ -x "$seg_eval" ] || { echo "$seg_eval missing (build with benchmarks)" >&2; exit 2; }
  local node_dir=$build/bench-node
  if [ ! -d "$node_dir/node_modules/@node-rs/jieba" ]; then
    mkdir -p "$node_dir"
    npm install --prefix "$node_dir" --no-audit --no-fund --silent @node-rs/jieba@2.0.3 >&2
  fi
  if [ -z "$text" ]; then
    corpus_days 1-31 "$tmp/text.txt"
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
}

# jieba_side_by_side: seg_eval and jieba on $text, words only and tagged, each whole process
# timed by hyperfine ($runs runs after one warm-up) in MB of input per second, with the ratio
# seg_eval / jieba and the in-process rate seg_eval prints. Runs in the current folder (seg_eval's
# log files land there); outputs go to $tmp.
jieba_side_by_side() {
  local mb words tagged
  mb=$(awk -v b="$(wc -c <"$text")" 'BEGIN { printf "%.3f", b / 1e6 }')
  hyperfine --runs "$runs" --warmup 1 --export-json "$tmp/times.json" --style none \
    -n ours-words "$seg_eval --data $build/Data $text $tmp/a" \
    -n jieba-words "node $tmp/jieba.js cut $text $tmp/b" \
    -n ours-tagged "$seg_eval --data $build/Data --pos $text $tmp/c" \
    -n jieba-tagged "node $tmp/jieba.js tag $text $tmp/d" >/dev/null
  words=$("$seg_eval" --data "$build/Data" "$text" "$tmp/a" 2>&1 | sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p')
  tagged=$("$seg_eval" --data "$build/Data" --pos "$text" "$tmp/c" 2>&1 | sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p')
  python3 - "$tmp/times.json" "$mb" "$words" "$tagged" <<'PY'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
mb = float(sys.argv[2])
inproc = {"words": sys.argv[3], "tagged": sys.argv[4]}
print("text: %.2f MB; whole process, mean of %d runs (MB/s):" % (mb, len(res["ours-words"]["times"])))
for kind in ("words", "tagged"):
    ours = mb / res["ours-" + kind]["mean"]
    jieba = mb / res["jieba-" + kind]["mean"]
    print("%-7s seg_eval %6.2f MB/s (%.2f s; in-process %s MB/s), jieba %6.2f MB/s (%.2f s), ratio %.2f"
          % (kind + ":", ours, res["ours-" + kind]["mean"], inproc[kind], jieba, res["jieba-" + kind]["mean"], ours / jieba))
PY
}
