#!/usr/bin/env bash
# Character and keyword recall of the file text extractor per format, on real text: paragraphs of
# the People's Daily month (shared data) made into documents of every format the extractor reads
# (pandoc; LibreOffice for PDF, DOC and XLSX when installed), each read back with bench/doc_text.
#   bench/doc_recall.sh BUILD_DIR [PARAGRAPHS]     (default 80 paragraphs; SCRIVEL=FOLDER names
# another converter folder than BUILD_DIR/Data/Scrivel)
# Character recall: the share of the text's non-blank characters found (as a multiset) in what the
# extractor gives; keyword recall: the share of the month's distinct words of 2+ characters in
# those paragraphs found whole in it (a word cut by a line break is not found).
set -euo pipefail
build=$(cd "$1" && pwd)
count=${2:-80}
here=$(cd "$(dirname "$0")/.." && pwd)
month=${SHARED_DATA_DIR:-/work/shared/data}/pfr1998/199801.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -p "$month" 199801.txt | iconv -f gbk -t utf-8 > "$work/month.txt"
python3 - "$work" "$count" <<'PY'
import os, re, sys, zipfile
work, count = sys.argv[1], int(sys.argv[2])
paras, words = [], set()
for line in open(os.path.join(work, "month.txt"), encoding="utf-8"):
    toks = line.split()[1:]
    if len(toks) < 20:
        continue
    ws = [re.sub(r"/[a-zA-Z]+\]?[a-z]*$", "", t).lstrip("[") for t in toks]
    paras.append("".join(ws))
    words.update(w for w in ws if len(w) >= 2)
    if len(paras) >= count:
        break
open(os.path.join(work, "source.txt"), "w", encoding="utf-8").write("\n".join(paras) + "\n")
open(os.path.join(work, "words.txt"), "w", encoding="utf-8").write("\n".join(sorted(words)) + "\n")
open(os.path.join(work, "doc.md"), "w", encoding="utf-8").write("\n\n".join(paras) + "\n")
open(os.path.join(work, "doc.csv"), "w", encoding="utf-8").write("\n".join('"%s"' % p for p in paras) + "\n")
PY
cd "$work"
cp source.txt doc.txt
pandoc doc.md -s -o doc.html --metadata title=doc
for f in docx odt rtf; do pandoc doc.md -s -o "doc.$f"; done
if command -v soffice >/dev/null 2>&1; then
  for f in pdf doc; do HOME="$work" soffice --headless --convert-to "$f" --outdir . doc.docx >/dev/null 2>&1 || true; done
  HOME="$work" soffice --headless --infilter="CSV:44,34,76" --convert-to xlsx --outdir . doc.csv >/dev/null 2>&1 || true
fi
python3 - <<'PY'
import zipfile
from xml.sax.saxutils import escape
with zipfile.ZipFile("doc.zip", "w") as z:
    z.write("doc.txt", "inner/doc.txt")
# A workbook as generators write it: shared strings in column A, inline strings in B, numbers in C.
paras = open("source.txt", encoding="utf-8").read().split("\n")[:-1]
ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
shared = paras[0::2]
rows = []
for i, p in enumerate(paras):
    cell = ('<c r="A%d" t="s"><v>%d</v></c>' % (i + 1, i // 2)) if i % 2 == 0 else \
           ('<c r="B%d" t="inlineStr"><is><t>%s</t></is></c>' % (i + 1, escape(p)))
    rows.append('<row r="%d">%s<c r="C%d"><v>%d</v></c></row>' % (i + 1, cell, i + 1, 1998 + i))
if not __import__("os").path.exists("doc.xlsx"):
    with zipfile.ZipFile("doc.xlsx", "w") as z:
        z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/sharedStrings.xml", '<sst xmlns="%s">%s</sst>' % (ns, "".join("<si><t>%s</t></si>" % escape(p) for p in shared)))
        z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (ns, "".join(rows)))
PY
printf '%-6s %10s %10s\n' format chars keywords
for f in txt html docx odt rtf pdf doc xlsx zip; do
  [ -f "doc.$f" ] || continue
  "$build/bench/doc_text" "${SCRIVEL:-$build/Data/Scrivel}" "doc.$f" > "out.$f" 2>/dev/null || true
  python3 - "$f" <<'PY'
import collections, sys
f = sys.argv[1]
src = open("source.txt", encoding="utf-8").read()
out = open("out." + f, encoding="utf-8", errors="replace").read()
a = collections.Counter(c for c in src if not c.isspace())
b = collections.Counter(c for c in out if not c.isspace())
chars = sum(min(n, b[c]) for c, n in a.items()) / sum(a.values())
words = [w for w in open("words.txt", encoding="utf-8").read().split() if w]
kw = sum(1 for w in words if w in out) / len(words)
print("%-6s %9.1f%% %9.1f%%" % (f, 100 * chars, 100 * kw))
PY
done
