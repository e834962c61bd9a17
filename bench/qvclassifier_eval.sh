#!/bin/bash
# The rule classifier on the 1998 corpus and at scale, for one build or two side by side
# (bench/rules_eval loads each libQVClassifier.so by path):
# - accuracy of the first class on a page-topic task: one rule a page (01 to 12) drawn from the
#   days before the held-out ones (bench/rules_topics.py), the articles of the held-out days as
#   documents; held out: days 20 to 31 (every page), and days 28 to 31 (pages 01 to 04 only);
# - seconds to load rule files of 5,000, 10,000 and 20,000 rules;
# - seconds for one NEAR10 rule over texts of 195, 390 and 780 KB.
#
#   [BEFORE=LIB] [BUILD=DIR] [SHARED=DIR] bench/qvclassifier_eval.sh [--build DIR] [--shared DIR]
#   (BEFORE: a libQVClassifier.so of another build, measured first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
before=${BEFORE:-}
corpus_args qvclassifier_eval "$@"
corpus_require
eval_bin=$build/bench/rules_eval
bench_tools "$eval_bin"
corpus_tmp
corpus_unpack "$tmp"
for from in 20 28; do
  python3 "$root/bench/rules_topics.py" "$tmp/199801.txt" "$tmp/topics$from" 40 2 "$from" | sed "s/^/held out from day $from: /"
done
libs=()
[ -n "$before" ] && libs+=("$before")
libs+=("$build/libs/libQVClassifier.so")
for lib in "${libs[@]}"; do
  echo "== $lib"
  # Older builds print every rule number on the standard output: only the result lines are kept.
  for from in 20 28; do
    (cd "$tmp" && "$eval_bin" "$lib" classify "topics$from/pages.rules" "topics$from/test.tsv") | grep -E '^(documents|accuracy)' |
      sed "s/^/held out from day $from: /"
  done
  (cd "$tmp" && "$eval_bin" "$lib" load 5000 10000 20000) | grep -E '^rules'
  (cd "$tmp" && "$eval_bin" "$lib" near 195 390 780) | grep -E '^NEAR'
done
