#!/bin/bash
# Single-thread throughput of seg_eval and of jieba's Rust build (@node-rs/jieba from npm, run by
# node) on the same UTF-8 text, one sentence a line, words only and tagged. Both read the file,
# segment it line by line and write the words (word/tag when tagged); the figure is the whole
# process (start, tables, reading, writing), timed by hyperfine, in MB of input per second, with
# the ratio seg_eval / jieba. The in-process rate seg_eval prints is shown beside it.
#
#   bench/throughput_vs_jieba.sh [TEXT] [--build DIR] [--shared DIR] [--runs N]
# Without TEXT the text is the whole corpus month (1-31 January) as plain text. @node-rs/jieba is
# installed (npm, pinned version) into DIR/bench-node on the first run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/jieba_common.sh"
jieba_args "$@"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
jieba_setup
jieba_side_by_side
