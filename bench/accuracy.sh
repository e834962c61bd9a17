#!/bin/bash
# Accuracy of the segmenter on the held-out corpus days: builds a data directory from 1-27 January,
# segments and tags 28-31 January with seg_eval, and prints:
#   - the main figure, on the corpus's own standard (person names split into surname and given
#     name, as the corpus writes them; seg_eval --split-names): word precision, recall and F1 and
#     out-of-vocabulary recall;
#   - beside it, the figure with person names joined into one word in gold and output, tagging
#     accuracy on correctly segmented words and person-name precision, recall and F (gold names:
#     runs of nr tokens, a surname token joined with the given-name token after it);
#   - whether the words are the same with and without tagging (seg_eval with and without --pos);
#   - entities (seg_eval --pos --entities: organisation names recognised): precision, recall and F
#     of places (ns), organisations (nt) and times (t) against the corpus's tags, a compound
#     "[中国/ns 人民/n 银行/n]nt" or "[香港/ns 特别/a 行政区/n]ns" being one entity (its 中国 or
#     香港 no place of its own), and of person names with organisation names recognised.
# Fails when the main F1 or an entity F drops below its floor or when the words change with tagging.
#
#   bench/accuracy.sh [--build DIR] [--shared DIR] [--extra FILE|none] [--train A-B --test C-D]
# (--train/--test choose other days, for choosing settings on training days only: e.g. tables of
# 1-20, measured on 21-27. KEEP_TMP=1 keeps the work folder with the gold and output files.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
extra=()
train=1-27
test_days=28-31
# The main figure the segmenter reaches (0.9680), less 0.005, rounded down.
f1_floor=0.963
# Entity F floors (the figures reached less about 0.01; places just under the goal reached):
# person names (0.870), organisations (0.822), places (0.9005, goal 0.90), times (0.973).
entity_floors="person:0.86 organisations:0.81 places:0.90 times:0.96"
corpus_usage="[--extra FILE] [--train A-B --test C-D]"
corpus_option() {
  case "$1" in
    --extra) extra=(--extra "$2") ;;
    --train) train=$2 ;;
    --test) test_days=$2 ;;
    *) return 1 ;;
  esac
}
corpus_args accuracy "$@"
corpus_require
seg_eval=$build/bench/seg_eval
bench_tools "$seg_eval"

corpus_tmp
bash "$root/tools/corpus_tables.sh" --days "$train" --build "$build" --shared "$shared" --out "$tmp/tables" \
  --data "$tmp/Data" "${extra[@]}" 2>"$tmp/build.log" || { cat "$tmp/build.log" >&2; exit 1; }
corpus_unpack "$tmp/corpus"
corpus=$tmp/corpus/199801.txt
tables=$build/tools/corpus_tables
"$tables" gold --days "$test_days" "$corpus" "$tmp/test.txt" "$tmp/gold.txt"
"$tables" gold --days "$test_days" --split-names "$corpus" "$tmp/test-split.txt" "$tmp/gold-split.txt"
"$tables" gold --days "$test_days" --entities "$corpus" "$tmp/test-ent.txt" "$tmp/gold-ent.txt"
cmp -s "$tmp/test.txt" "$tmp/test-split.txt" && cmp -s "$tmp/test.txt" "$tmp/test-ent.txt" ||
  { echo "accuracy: the gold texts differ" >&2; exit 1; }
"$seg_eval" --data "$tmp/Data" --pos --split-names "$tmp/test.txt" "$tmp/out-split.txt" 2>"$tmp/seg.log"
"$seg_eval" --data "$tmp/Data" --pos "$tmp/test.txt" "$tmp/out.txt" 2>>"$tmp/seg.log"
"$seg_eval" --data "$tmp/Data" "$tmp/test.txt" "$tmp/out-words.txt" 2>>"$tmp/seg.log"
"$seg_eval" --data "$tmp/Data" --pos --entities "$tmp/test.txt" "$tmp/out-ent.txt" 2>>"$tmp/seg.log"
"$tables" score --days "$train" --split-names "$corpus" "$tmp/gold-split.txt" "$tmp/out-split.txt" >"$tmp/score-split.txt"
"$tables" score --days "$train" "$corpus" "$tmp/gold.txt" "$tmp/out.txt" >"$tmp/score.txt"
"$tables" score --days "$train" --entities "$corpus" "$tmp/gold-ent.txt" "$tmp/out-ent.txt" >"$tmp/score-ent.txt"

echo "corpus standard (person names split), days $test_days, tables of $train:"
grep -E '^(words:|word precision|OOV)' "$tmp/score-split.txt" | sed 's/^/  /'
echo "person names joined:"
grep -E '^(word precision|OOV|tagging|person)' "$tmp/score.txt" | sed 's/^/  /'
# The words of the tagged output, without the tags, against the words-only output.
awk -F'  ' '{ o = ""; for (i = 1; i <= NF; i++) { t = $i; sub(/\/[^\/]*$/, "", t); o = o (i > 1 ? "  " : "") t } print o }' \
  "$tmp/out.txt" >"$tmp/out-tagged-words.txt"
differ=$(paste -d '\n' "$tmp/out-tagged-words.txt" "$tmp/out-words.txt" | awk 'NR % 2 { a = $0; next } a != $0' | wc -l)
echo "entities (organisation names recognised):"
grep -E '^(person|places|organisations|times)' "$tmp/score-ent.txt" | sed 's/^/  /'
echo "lines whose words change with tagging: $differ of $(wc -l <"$tmp/out-words.txt")"

f1=$(sed -n 's/^word precision .* F1 \([0-9.]*\)$/\1/p' "$tmp/score-split.txt")
status=0
# The floor holds for the standard split (other days measure settings, not the build).
if [ "$train" = 1-27 ] && [ "$test_days" = 28-31 ] && awk -v f="$f1" -v m="$f1_floor" 'BEGIN { exit !(f < m) }'; then
  echo "accuracy: word F1 $f1 below $f1_floor" >&2
  status=1
fi
if [ "$train" = 1-27 ] && [ "$test_days" = 28-31 ]; then
  for fl in $entity_floors; do
    name=${fl%%:*}
    floor=${fl#*:}
    f=$(sed -n "s/^$name[^:]*:.* F \([0-9.]*\)$/\1/p" "$tmp/score-ent.txt")
    if [ -z "$f" ] || awk -v f="$f" -v m="$floor" 'BEGIN { exit !(f < m) }'; then
      echo "accuracy: $name F ${f:-missing} below $floor" >&2
      status=1
    fi
  done
fi
if [ "$differ" -ne 0 ]; then
  echo "accuracy: the words change with tagging" >&2
  status=1
fi
exit $status
