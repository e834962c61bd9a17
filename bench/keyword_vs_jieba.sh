#!/bin/bash
# Keyword quality against an outside reference: the top-10 keywords of held-out corpus paragraphs
# (28-31 January) by the processor's keyword call and by jieba's TF-IDF extraction (Debian's
# python3-jieba, jieba.analyse.extract_tags). Prints the mean overlap of the two lists per
# paragraph (shared words / 10), the share of paragraphs with at least one shared word and the
# overlap of our top 5 with jieba's top 10. A comparison, not a pass/fail test.
#
#   bench/keyword_vs_jieba.sh [--build DIR] [--shared DIR] [--count N] [--min-chars M]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/corpus_common.sh"
count=200
minchars=100
corpus_usage="[--count N] [--min-chars M]"
corpus_option() {
  case "$1" in
    --count) count=$2 ;;
    --min-chars) minchars=$2 ;;
    *) return 1 ;;
  esac
}
corpus_args keyword_vs_jieba "$@"
py=/usr/bin/python3
"$py" -c 'import jieba.analyse' 2>/dev/null || { echo "python3-jieba missing (apt-get install python3-jieba)" >&2; exit 2; }
. "$root/bench/jieba_common.sh"
corpus_tmp
corpus_days 28-31 "$tmp/test.txt"
# The first paragraphs of at least minchars characters: news text, not headlines or bylines.
"$py" - "$tmp/test.txt" "$tmp/sample.txt" "$count" "$minchars" <<'PY'
import sys
lines = [l.rstrip("\r\n") for l in open(sys.argv[1], encoding="utf-8")]
picked = [l for l in lines if len(l) >= int(sys.argv[4])][: int(sys.argv[3])]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(picked) + "\n")
print("paragraphs:", len(picked), file=sys.stderr)
PY
"$build/bench/keyword_eval" --data "$build/Data" --top 10 "$tmp/sample.txt" "$tmp/ours.txt"
"$py" - "$tmp/sample.txt" "$tmp/ours.txt" <<'PY'
import sys, logging
import jieba, jieba.analyse
jieba.setLogLevel(logging.WARNING)
texts = [l.rstrip("\n") for l in open(sys.argv[1], encoding="utf-8")]
ours = [l.split() for l in open(sys.argv[2], encoding="utf-8")]
total = total5 = hit = 0
for text, mine in zip(texts, ours):
    ref = set(jieba.analyse.extract_tags(text, topK=10))
    shared = len(ref & set(mine[:10]))
    total += shared
    total5 += len(ref & set(mine[:5]))
    hit += shared > 0
n = len(texts)
print("paragraphs %d: mean top-10 overlap %.3f (%.2f of 10 words), top-5 in jieba's top 10 %.3f, "
      "paragraphs sharing a word %.3f" % (n, total / (10.0 * n), total / float(n), total5 / (5.0 * n), hit / float(n)))
PY
