#!/bin/bash
# Keyword extraction of one long document against its size: the distinct paragraphs of the 1998
# corpus as one text of 1, 2 and 4 MB (bench/KeywordBench, BM_KeyWordsLongDocument). The time per
# MB should stay level; news gains persons as it grows, so a step that is quadratic in them shows.
#
#   bench/keyword_scaling.sh [--build DIR] [--shared DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
corpus_args keyword_scaling "$@"
corpus_require
bench=$build/bench/KeywordBench
bench_tools "$bench"
corpus_tmp
corpus_unpack "$tmp"
(cd "$tmp" && KEYWORD_BENCH_CORPUS="$tmp/199801.txt" "$bench" --benchmark_filter=BM_KeyWordsLongDocument)
