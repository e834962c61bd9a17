#!/bin/bash
# The sentiment library for one build or two side by side (bench/amonel_eval loads each
# libAmonel.so by path; each runs on a copy of the build's data folder with the seed lexicon):
# - accuracy on the hand-labelled review sentences of bench/data/negation_reviews.tsv that the
#   lexicon decides, beside a plain count of the same lexicon with clause-local negation and one
#   with the negators left out;
# - AM_GetMultiObjectResult with rule documents of 10,000 to 80,000 object words;
# - AM_ProcesDir on one text of 50 MB (the 1998 month without its tags, repeated): seconds and
#   peak memory.
#
#   [BEFORE=LIB] [BUILD=DIR] [SHARED=DIR] [MB=50] bench/amonel_eval.sh [--build DIR] [--shared DIR]
#   (BEFORE: a libAmonel.so of another build, measured first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
before=${BEFORE:-}
mb=${MB:-50}
corpus_args amonel_eval "$@"
eval_bin=$build/bench/amonel_eval
bench_tools "$eval_bin"
lexicon=$build/Data/SentimentLexicon.txt
corpus_tmp
if [ -f "$zip" ]; then
  corpus_unpack "$tmp"
  mkdir -p "$tmp/big"
  python3 - "$tmp/199801.txt" "$tmp/big/one.txt" "$mb" <<'PY'
import re, sys
lines = []
for line in open(sys.argv[1], encoding="gbk", errors="replace"):
    parts = line.split()
    if parts:
        lines.append("".join(re.sub(r"/[A-Za-z]+\]?[a-z]*$", "", t).lstrip("[") for t in parts[1:]))
month = ("\n".join(lines) + "\n").encode("utf-8")
n = int(sys.argv[3]) << 20
data = (month * (n // len(month) + 1))[:n]
open(sys.argv[2], "wb").write(data[: data.rfind(b"\n") + 1])
PY
fi
libs=()
[ -n "$before" ] && libs+=("$before")
libs+=("$build/libs/libAmonel.so")
n=0
for lib in "${libs[@]}"; do
  n=$((n + 1))
  echo "== $lib"
  mkdir -p "$tmp/root$n" && cp -r "$build/Data" "$tmp/root$n/"
  run() { (cd "$tmp" && "$eval_bin" "$lib" "$tmp/root$n" "$lexicon" "$@") | grep -avE '^TAVRO_Init started|^Finished|^$|系统已成功'; }
  run reviews "$root/bench/data/negation_reviews.tsv"
  run objects 10000 20000 40000 80000
  if [ -f "$tmp/big/one.txt" ]; then
    echo "one text of $(($(stat -c %s "$tmp/big/one.txt") >> 20)) MB:"
    run dir "$tmp/big" | grep -av "^report"
    rm -f "$tmp/big/SentimentRankResult.xls"
  fi
done
