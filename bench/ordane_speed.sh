#!/bin/bash
# Held-out accuracy and speed of the classifier library on the 1998 corpus: the page-topic task
# (front, economy, domestic, culture, international and sports pages; five folds by day) beside
# svm-train -t 0 on the classifier's own vectors and on TF-IDF vectors of all the words (ordane_eval
# pages); the 5-fold keyword-topic accuracy (ordane_eval accuracy); training time against the
# number of classes, the text growing with them and the same text split finer (ordane_eval
# classes); peak memory of a 57 MB text file classified and added for training (ordane_eval
# memory); then vectors of 1,000 and 10,000
# paragraphs written through libOrdane.so (ordane_eval vectors, which also times OD_Train and
# OD_Classify) and the SVM speed beside svm-train and svm-predict on them (OrdaneBench).
#
#   bench/ordane_speed.sh [--build DIR] [--shared DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
corpus_args ordane_speed "$@"
corpus_require
bench_tools "$build/bench/ordane_eval" "$build/bench/OrdaneBench"
corpus_tmp
corpus_unpack "$tmp"
# A start folder of its own: its Data shows the build's data, its classifier folder is its own.
mkdir -p "$tmp/start/Data"
for f in "$build"/Data/*; do
  [ "$(basename "$f")" = Ordane ] || ln -s "$f" "$tmp/start/Data/"
done
quiet() { tr '\r' '\n' | grep -Ev '^([0-9]+/[0-9]+|Line [0-9]+|[.*]+|optimization.*|nu = .*|obj = .*|nSV = .*|Total nSV = .*|Start feature.*|number of .*|features. dimension.*|TAVRO_Init.*)?$' || true; }
(cd "$tmp" && "$build/bench/ordane_eval" pages "$tmp/199801.txt" "$tmp/start" 5 | quiet)
(cd "$tmp" && "$build/bench/ordane_eval" accuracy "$tmp/199801.txt" "$tmp/start" 5 | quiet)
(cd "$tmp" && "$build/bench/ordane_eval" classes "$tmp/199801.txt" "$tmp/start" grow 20 10 20 40 80 160 | quiet)
(cd "$tmp" && "$build/bench/ordane_eval" classes "$tmp/199801.txt" "$tmp/start" split 4000 10 20 40 80 160 320 | quiet)
(cd "$tmp" && "$build/bench/ordane_eval" memory "$tmp/199801.txt" "$tmp/start" 60000000 "$tmp/big.txt" | quiet)
for n in 1000 10000; do
  (cd "$tmp" && "$build/bench/ordane_eval" vectors "$tmp/199801.txt" "$tmp/start" "$n" "$tmp/vectors-$n.libsvm" | quiet)
done
(cd "$tmp" && ORDANE_BENCH_DIR="$tmp" "$build/bench/OrdaneBench" 2>&1 | quiet)
