#!/bin/bash
# Builds the segmenter's count tables from the segmented and tagged corpus (People's Daily,
# January 1998, PKU tags; GBK inside a zip archive). The corpus text is unpacked into a temporary
# folder and removed afterwards; only derived counts are written.
#
#   tools/corpus_tables.sh [--days A-B] [--build DIR] [--shared DIR] [--out DIR] [--data DIR] [--extra FILE]
#
#   --days    corpus days to count (default 1-31, the whole month)
#   --build   build folder with the project's tools and build/Data (default: build)
#   --shared  the open-data folder (default: ../shared/data beside the project)
#   --out     folder for the UTF-8 text tables (default: packed into data/corpus/tables.tar.gz,
#             the committed copy that the build unpacks)
#   --data    also build a complete binary data directory there (for measuring)
#   --extra   a word list "word freq tag" (UTF-8) whose words join the dictionary (default: the
#             jieba word list of the open-data folder, which measurably helps; "none" for no list)
#   --places  "none": leave out the place names of the open-data folder (friso's Chinese places and
#             countries, the administrative divisions of places/) and the countries of the build's
#             location list (iso-codes), which otherwise join as ns
#
# Steps: (1) tokens are normalised by the atom stage over a core dictionary of the design's entries
# and characters only, and counted: words, unigram, bigram, tag records, tag transitions; (2) a
# data directory is built from these counts; (3) the corpus sentences are segmented with it and the
# segmenter's own words get person roles, aligned with the corpus's names; (4) segmented again with
# person names merged, the words get organisation roles, aligned with the corpus's organisations.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
days=1-31
build=$root/build
shared=$root/../shared/data
out=""
data=""
extra=""
places=""
while [ $# -gt 0 ]; do
  case "$1" in
    --days) days=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --extra) extra=$2; shift 2 ;;
    --places) places=$2; shift 2 ;;
    *) echo "usage: see the head of $0" >&2; exit 2 ;;
  esac
done
zip=$shared/pfr1998/199801.zip
[ -z "$extra" ] && [ -f "$shared/lexicons/jieba_dict.txt" ] && extra=$shared/lexicons/jieba_dict.txt
[ "$extra" = none ] && extra=""
[ -f "$zip" ] || { echo "corpus missing: $zip" >&2; exit 3; }
lextable=$build/tools/lextable
corpus_tables=$build/tools/corpus_tables
for f in "$lextable" "$corpus_tables" "$build/Data/charset.type" "$build/Data/TAVRO.map"; do
  [ -e "$f" ] || { echo "missing $f: build the project first" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pack=""
[ -z "$out" ] && { out=$tmp/tables; pack=$root/data/corpus/tables.tar.gz; }
mkdir -p "$tmp/corpus" "$tmp/seed" "$tmp/full" "$tmp/work" "$out"
(cd "$tmp/corpus" && cmake -E tar xf "$zip")
text=$tmp/corpus/199801.txt
[ -f "$text" ] || { echo "the archive holds no 199801.txt" >&2; exit 3; }

# (1) Seed dictionary: the design's entries and every classed character.
cp "$build/Data/charset.type" "$build"/Data/*.map "$tmp/seed/"
"$lextable" build corewords "$root/data/core/entries.txt" "$tmp/seed/charset.type" "$tmp/work/seed.words.txt" 2>/dev/null
"$lextable" -w "$tmp/work" import dict "$tmp/work/seed.words.txt" "$tmp/seed/CoreDict.pdat" 2>/dev/null
# Place names (Chinese administrative divisions, countries) join the vocabulary as ns.
{
  if [ "$places" != none ]; then
    for f in "$shared/lexicons/friso/lex-cn-place.lex" "$shared/lexicons/friso/lex-nation.lex"; do
      [ -f "$f" ] && sed -n 's|^\([^#/ ][^/ ]*\)/.*$|\1 1 ns|p' "$f"
    done
    for f in "$shared/places/provinces.csv" "$shared/places/cities.csv" "$shared/places/areas.csv"; do
      [ -f "$f" ] && sed -n 's|^[0-9]*,"\([^"]*\)".*$|\1 1 ns|p' "$f"
    done
    # The countries (level 1) of the build's location list (iso-codes' zh_CN names): the word list
    # tags many as person names (乌干达, 卢旺达). (Chosen on 21-27 January with tables of 1-20: place
    # F 0.8945 to 0.8955, person F 0.8603 to 0.8611; also the foreign subdivisions and capitals:
    # place F 0.8948.)
    loc=$build/data-work/location.txt
    if [ -f "$loc" ]; then awk -F'\t' '!/^#/ && $2 == 1 { print $1 " 1 ns" }' "$loc"; fi
  fi
} > "$tmp/work/places.txt"
extra_arg=()
[ -n "$extra" ] && extra_arg=(--extra "$extra")
[ -s "$tmp/work/places.txt" ] && extra_arg+=(--places "$tmp/work/places.txt")
"$corpus_tables" counts --data "$tmp/seed" --days "$days" --punct "$root/data/core/CoreDict.pos.txt" "${extra_arg[@]}" \
  "$text" "$out"

# (2) A data directory from the counts (the same builders as the build's data rules).
build_tables() {
  local dir=$1
  cp "$build/Data/charset.type" "$build"/Data/*.map "$build/Data/Configure.xml" "$dir/"
  cat "$root/data/core/entries.txt" "$out/words.txt" > "$tmp/work/entries.txt"
  "$lextable" build corewords "$tmp/work/entries.txt" "$dir/charset.type" "$tmp/work/words.txt" 2>/dev/null
  local lx=("$lextable" -w "$tmp/work")
  "${lx[@]}" import dict "$tmp/work/words.txt" "$dir/CoreDict.pdat" 2>/dev/null
  "${lx[@]}" -u import unigram "$dir/CoreDict.pdat" "$out/CoreDict.unig.txt" "$dir/CoreDict.unig" 2
  "${lx[@]}" -u import bigram "$dir/CoreDict.pdat" "$out/BiWord.big.txt" "$dir/BiWord.big" at
  "${lx[@]}" -u import pos "$dir/CoreDict.pdat" "$out/CoreDict.pos.txt" "$dir/CoreDict.pos" "$dir/TAVRO.map"
  "${lx[@]}" -u import ctx "$dir/TAVRO.map" "$out/TAVRO.ctx.txt" "$dir/TAVRO.ctx"
  "${lx[@]}" -u import fsa "$root/data/person/nr.fsa.txt" "$dir/nr.fsa"
  role_tables "$dir"
}
# The role tables of the counts made so far.
role_tables() {
  local dir=$1
  local lx=("$lextable" -w "$tmp/work")
  if [ -f "$out/nr.role.txt" ]; then
    "${lx[@]}" -u import pos "$dir/CoreDict.pdat" "$out/nr.role.txt" "$dir/nr.role" "$root/data/person/roles.map"
    "${lx[@]}" -u import ctx "$root/data/person/roles.map" "$out/nr.ctx.txt" "$dir/nr.ctx"
  fi
  if [ -f "$out/nt.role.txt" ]; then
    "${lx[@]}" -u import pos "$dir/CoreDict.pdat" "$out/nt.role.txt" "$dir/nt.role" "$root/data/organization/roles.map"
    "${lx[@]}" -u import ctx "$root/data/organization/roles.map" "$out/nt.ctx.txt" "$dir/nt.ctx"
  fi
  rm -f "$dir"/*.shw
}
rm -f "$out/nr.role.txt" "$out/nr.ctx.txt" "$out/nt.role.txt" "$out/nt.ctx.txt"
build_tables "$tmp/full"

# (3) Person roles of the segmenter's own words.
"$corpus_tables" roles --data "$tmp/full" --days "$days" --names "$shared" "$text" "$out"
# (4) Organisation roles of the segmenter's words with person names merged.
role_tables "$tmp/full"
"$corpus_tables" orgroles --data "$tmp/full" --days "$days" "$text" "$out"

if [ -n "$data" ]; then
  mkdir -p "$data"
  build_tables "$data"
fi
if [ -n "$pack" ]; then
  mkdir -p "$(dirname "$pack")"
  (cd "$out" && tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -czf "$pack.tmp" ./*.txt)
  mv "$pack.tmp" "$pack"
  out=$pack
fi
echo "corpus tables of days $days written to $out" >&2
