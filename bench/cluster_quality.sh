#!/bin/bash
# Quality and scale of the clustering library on the 1998 corpus (bench/cluster_eval): purity and
# the share of articles placed for articles of four topics chosen by keyword; purity, NMI and the
# adjusted Rand index against the pages of 1,000 articles and of all articles of 300 bytes and more
# (2,529; asked for 5,000), beside k-means (k = 10) on TF-IDF; then the time, peak memory and
# cluster count for 1,000, 5,000, 10,000 and 50,000 paragraphs, each size in a process of its own.
#
#   bench/cluster_quality.sh [--build DIR] [--shared DIR] [--sizes "1000 5000 10000 50000"]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
sizes="1000 5000 10000 50000"
corpus_usage="[--sizes LIST]"
corpus_option() { [ "$1" = --sizes ] && sizes=$2; }
corpus_args cluster_quality "$@"
corpus_require
eval_bin=$build/bench/cluster_eval
bench_tools "$eval_bin"
corpus_tmp
corpus_unpack "$tmp"
echo "== purity"
(cd "$tmp" && "$eval_bin" purity "$build" 199801.txt)
echo "== topics (pages)"
for n in 1000 5000; do
  (cd "$tmp" && "$eval_bin" topics "$build" 199801.txt "$n")
done
echo "== scale"
for n in $sizes; do
  (cd "$tmp" && "$eval_bin" scale "$build" 199801.txt "$n" 2>/dev/null)
done
