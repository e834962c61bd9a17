#!/bin/bash
# The tag records corpus_tables counts writes for a small hand-made corpus and word list:
#   - a word the corpus tags a name in most of its one-token records (内塔尼亚胡: 2 nr, 1 ns) keeps
#     person records only; one it tags a place mostly (南阳: 2 ns, 1 nr) keeps its place records;
#   - a list "place" or three-character list "name" with a place-type ending is a place only when
#     the corpus's words ending in its last character are mostly places (村: 大涧村, 西湖村), else a
#     noun (人, 园: 家里人, 葡萄园).
#   tests/tools/corpus_counts.sh CORPUS_TABLES LEXTABLE DATA_DIR SOURCE_DIR
set -euo pipefail
tables=$1 lextable=$2 data=$3 root=$4
fixtures=$root/tests/fixtures/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/seed" "$tmp/work" "$tmp/out"
cp "$data/charset.type" "$data"/*.map "$tmp/seed/"
"$lextable" build corewords "$root/data/core/entries.txt" "$tmp/seed/charset.type" "$tmp/work/seed.words.txt" 2>/dev/null
"$lextable" -w "$tmp/work" import dict "$tmp/work/seed.words.txt" "$tmp/seed/CoreDict.pdat" 2>/dev/null
iconv -f UTF-8 -t GBK "$fixtures/names-and-places.txt" >"$tmp/corpus.txt"
"$tables" counts --data "$tmp/seed" --days 1-1 --extra "$fixtures/word-list.txt" "$tmp/corpus.txt" "$tmp/out" 2>/dev/null
pos=$tmp/out/CoreDict.pos.txt
status=0
expect() {  # word tag: the word has a record of the tag; "word -tag": it has none
  local word=$1 tag=$2
  if [ "${tag#-}" != "$tag" ]; then
    if grep -q "^$word ${tag#-} " "$pos"; then echo "unexpected record: $word ${tag#-}" >&2; status=1; fi
  elif ! grep -q "^$word $tag " "$pos"; then
    echo "missing record: $word $tag (has: $(grep "^$word " "$pos" | tr '\n' ' '))" >&2
    status=1
  fi
}
for c in "内塔尼亚胡 nr" "内塔尼亚胡 -ns" "南阳 ns" "南阳 -nr" "大涧村 ns" "西湖村 ns" \
         "家里人 n" "家里人 -ns" "葡萄园 n" "葡萄园 -ns"; do
  expect $c
done
exit $status
