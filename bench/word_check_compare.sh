#!/usr/bin/env bash
# The keyword scanner's word check, two builds side by side in one run (runs interleaved, so that
# the machine's load falls on both alike):
#   VorskBench        VorskMode0Checked (VK_ScanDetail mode 0 with the core) against CoreSegment
#                     (the core's segmentation of the same paragraphs), each build's own program;
#   VorskDirBench     VK_ScanDir over the month on 1 and 8 threads and the same paragraphs as text
#                     scans, the after build's program with each build's libVorskAPI.so (VORSK_LIB);
#   VorskMemoryBench  peak resident growth for a 16 MB text (VK_Scan + VK_ScanDetail), likewise.
#
#   bash bench/word_check_compare.sh BEFORE_BUILD AFTER_BUILD [rounds]
set -euo pipefail
before=$(realpath "${1:?before build folder}")
after=$(realpath "${2:?after build folder}")
rounds=${3:-2}

for ((r = 1; r <= rounds; r++)); do
  for side in before after; do
    dir=$([ "$side" = before ] && echo "$before" || echo "$after")
    echo "== round $r, $side: VorskBench"
    (cd "$dir/bench" && ./VorskBench --benchmark_filter='VorskMode0Checked|CoreSegment' 2>/dev/null |
      grep -E '^(VorskMode0Checked|CoreSegment)')
  done
done
for ((r = 1; r <= rounds; r++)); do
  for side in before after; do
    dir=$([ "$side" = before ] && echo "$before" || echo "$after")
    echo "== round $r, $side: VorskDirBench"
    (cd "$after/bench" && VORSK_LIB="$dir/libs/libVorskAPI.so" ./VorskDirBench \
      --benchmark_filter='BM_ScanDirMonth|BM_TextScansMonth' 2>/dev/null | grep -E '^BM_')
  done
done
for side in before after; do
  dir=$([ "$side" = before ] && echo "$before" || echo "$after")
  echo "== $side: VorskMemoryBench long 16"
  (cd "$after/bench" && VORSK_LIB="$dir/libs/libVorskAPI.so" ./VorskMemoryBench long 16)
done
