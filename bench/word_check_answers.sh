#!/usr/bin/env bash
# The keyword-scan library's answers of two builds compared byte for byte: every paragraph of the
# People's Daily month and texts of seven paragraphs, in scan modes 0 and 2, through VK_ScanDetail
# with the 2,000-noun keyword list (bench/vorsk_answers.cpp, the after build's program with each
# build's libVorskAPI.so).
#   bash bench/word_check_answers.sh BEFORE_BUILD AFTER_BUILD
set -euo pipefail
before=$(realpath "${1:?before build folder}")
after=$(realpath "${2:?after build folder}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for side in before after; do
  dir=$([ "$side" = before ] && echo "$before" || echo "$after")
  echo "== $side"
  "$after/bench/vorsk_answers" "$dir/libs/libVorskAPI.so" "$out/$side.txt" 2>/dev/null
done
if cmp -s "$out/before.txt" "$out/after.txt"; then
  echo "identical: $(grep -c -E '^[0-9]+ [02] [0-9]+$' "$out/after.txt") answers"
else
  echo "DIFFERENT answers:"
  cmp "$out/before.txt" "$out/after.txt" || true
  diff <(grep -a -E '^[0-9]+ [02] [0-9]+$' "$out/before.txt") <(grep -a -E '^[0-9]+ [02] [0-9]+$' "$out/after.txt") | head -20
  exit 1
fi
