#!/usr/bin/env python3
"""Matching accuracy of the keyword scanner through its public calls (libVorskAPI.so, core not
started), on the People's Daily month (pfr1998) with the 2,000 most frequent words of two to four
Chinese characters as keywords (pinyin flag 1, 40 classes, weights 1..9).

Figures printed:
  encodings   hit counts (sum of hit_count) per scan mode for UTF-8 callers and for GBK callers
  adjacency   with 300 more keywords that the month holds only across a punctuation mark or a
              decimal point ("年以" of "年，以", "25亿" of "2.5亿"): keys reported in mode 2 whose
              characters do not stand together in their paragraph
  variants    the month converted to traditional characters (opencc s2t): of the keys that mode 2
              finds in the simplified paragraph, the share found in the traditional one by mode 0
              and by mode 3
  speed       MB/s of VK_ScanDetail per scan mode, one call a paragraph (with the JSON parsing of
              this script: compare runs, not libraries)
  pinyin      articles of the clean month with a sound-variant rule ("[音变]") in mode 3 and in
              mode 0, and the share of constructed evasions (a keyword written as spaced pinyin,
              "bai tiao", or with one character replaced by a homophone, "白跳") found by mode 0

Usage: scan_match_eval.py BUILD_DIR [SHARED_DATA_DIR] [--paragraphs N] [--pinyin] [--data DIR] [--days A-B]
  --pinyin   only the pinyin figures
  --data     tables laid over a copy of BUILD_DIR/Data (e.g. those built from other days:
             tools/corpus_tables.sh --days 1-27 --out T --data DIR)
  --days     only the articles and paragraphs of these days of January (the keywords stay those of
             the whole month)

Figures (pinyin, 2,000 keywords, evasions built from 400 keyword places; mode 3 asks sound-alikes
everywhere, mode 0 only where nothing else hit):
  the shipped data (tables of the whole month), all 31 days, 3443 articles:
    no check:       mode 3 alarms on 1434 articles (41.65%), mode 0 on 3 (0.09%); evasions found by
                    mode 3: spelled 368 of 400, homophone 283 of 400
    segmentation:   mode 3 4 (0.12%), mode 0 0; spelled 366 of 400, homophone 227 of 398
    neighbours:     mode 3 2 (0.06%), mode 0 0; spelled 366 of 400, homophone 217 of 398
  The shipped tables hold the month's own word pairs, so these flatter. Tables of days 1-27
  (--data), articles and evasions of days 28-31 (--days 28-31), 204 articles:
    no check:       mode 3 80 (39.22%), mode 0 1 (0.49%); spelled 363 of 400, homophone 245 of 400
    segmentation:   mode 3 10 (4.90%), mode 0 0; spelled 362 of 400, homophone 240 of 399
    neighbours:     mode 3 3 (1.47%), mode 0 0; spelled 362 of 400, homophone 218 of 399
  "segmentation": a sound-alike of Chinese characters counts only where the core's segmentation
  has no word of two characters or more at the hit and its one-character words make no pair the
  bigram table knows, and one sharing no character with the keyword only where the bigram table
  knows the keyword beside a neighbour. "neighbours" adds: a sound-alike whose other characters
  the tables count as words (水里 for 水利, 时起 for 时期) counts only where the keyword goes
  with the word before or after it (a pair seen twice or more and at least twice as often as
  chance; class entries such as 未##时 stand for times, numbers and names; marks count for a
  sound-alike that keeps a character of the keyword), unless the keyword is seen fewer than 10
  times or every other character is one the tables never counted as a word (嘚震 for 地震); one
  sharing no character needs that fit with a word, not a mark. Chosen on tables of days 1-20 scored on
  days 21-27 (1042 articles): segmentation 70 (6.72%), homophone 244 of 400; neighbours 9 (0.86%),
  homophone 222. On those days a looser fit (pairs seen once) gave 1.54% and homophone 228, a
  stricter one (three times chance) 0.86% and 216; in a trial, treating a character tagged as a
  name as the text's own word removed 2 more articles and 5 homophones.
"""
import ctypes
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import zipfile
from collections import Counter

SOUND_RULE = "[音变]"


def plain_paragraph(line):
    tokens = line.split()
    if not tokens:
        return ""
    out = []
    for tok in tokens[1:]:
        if tok.startswith("["):
            tok = tok[1:]
        slash = tok.rfind("/")
        if slash > 0:
            tok = tok[:slash]
        out.append(tok)
    return "".join(out)


def read_month(data_dir, days=None):
    with zipfile.ZipFile(os.path.join(data_dir, "pfr1998", "199801.zip")) as z:
        raw = z.read("199801.txt").decode("gbk", errors="replace")
    articles, cur, paragraphs, counts = [], [], [], Counter()
    for line in raw.splitlines():
        if not line.strip():
            if cur:
                articles.append(cur)
                cur = []
            continue
        text = plain_paragraph(line)
        if not text:
            continue
        if days and not days[0] <= int(line[6:8]) <= days[1]:
            continue
        for tok in line.split()[1:]:
            w = tok.lstrip("[").rsplit("/", 1)[0]
            if 2 <= len(w) <= 4 and all("\u4e00" <= c <= "\u9fff" for c in w):
                counts[w] += 1
        paragraphs.append(text)
        cur.append(text)
    if cur:
        articles.append(cur)
    return paragraphs, articles, counts


class Api:
    def __init__(self, build):
        self.lib = ctypes.CDLL(os.path.join(build, "libs", "libVorskAPI.so"))
        self.lib.VK_Init.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p]
        self.lib.VK_ScanDetail.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
        self.lib.VK_ScanDetail.restype = ctypes.c_char_p
        self.lib.VK_ImportUserDict.argtypes = [ctypes.c_char_p, ctypes.c_bool, ctypes.c_bool, ctypes.c_int]

    def start(self, root, enc, keyfile):
        self.enc = enc
        self.codec = "utf-8" if enc == 1 else "gbk"
        assert self.lib.VK_Init(root.encode(), enc, None) == 1
        assert self.lib.VK_ImportUserDict(keyfile.encode(), True, False, 0) > 0

    def stop(self):
        self.lib.VK_Exit()

    def scan(self, text, mode):
        data = text.encode(self.codec, errors="replace")
        out = self.lib.VK_ScanDetail(data, mode, 0)
        if not out:
            return None
        return json.loads(out.decode(self.codec, errors="replace"))


def keys_of(rec):
    if rec is None:
        return set()
    return set(rec["illegal"].get("keys", [])) | set(rec["legal"].get("keys", []))


def found(rec, key):
    # a plain hit names the keyword among the keys; a sound variant in its rule text
    if key in keys_of(rec):
        return True
    return rec is not None and any(r.startswith(SOUND_RULE + key + "-->") for r in rec.get("Rules") or [])


def hits_of(rec):
    return 0 if rec is None else rec["illegal"]["hit_count"] + rec["legal"]["hit_count"]


def main():
    build = sys.argv[1]
    data_dir = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else "/work/shared/data"
    limit = None
    if "--paragraphs" in sys.argv:
        limit = int(sys.argv[sys.argv.index("--paragraphs") + 1])
    days = None
    if "--days" in sys.argv:
        days = tuple(int(d) for d in sys.argv[sys.argv.index("--days") + 1].split("-"))
    overlay = sys.argv[sys.argv.index("--data") + 1] if "--data" in sys.argv else None
    paragraphs, articles, _ = read_month(data_dir, days)
    _, _, counts = read_month(data_dir)
    if limit:
        paragraphs = paragraphs[:limit]
    pinyin_only = "--pinyin" in sys.argv
    keywords = [w for w, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:2000]]
    work = tempfile.mkdtemp(prefix="scanmatch-")
    try:
        shutil.copytree(os.path.join(build, "Data"), os.path.join(work, "Data"))
        if overlay:
            shutil.copytree(overlay, os.path.join(work, "Data"), dirs_exist_ok=True)
        keyfile_gbk = os.path.join(work, "keys-gbk.txt")
        keyfile_utf8 = os.path.join(work, "keys-utf8.txt")
        lines = "".join("%s class%d %d 1\n" % (w, k % 40, 1 + k % 9) for k, w in enumerate(keywords))
        open(keyfile_gbk, "wb").write(lines.encode("gbk"))
        open(keyfile_utf8, "wb").write(lines.encode("utf-8"))
        api = Api(build)

        # ---- encodings
        for enc, keyfile in () if pinyin_only else ((0, keyfile_gbk), (1, keyfile_utf8)):
            api.start(work, enc, keyfile)
            figures = []
            speeds = []
            size = sum(len(p.encode(api.codec, errors="replace")) for p in paragraphs)
            for mode in (0, 1, 2, 3):
                start = time.perf_counter()
                figures.append("mode %d %d" % (mode, sum(hits_of(api.scan(p, mode)) for p in paragraphs)))
                speeds.append("mode %d %.2f MB/s" % (mode, size / 1e6 / (time.perf_counter() - start)))
            print("encodings: %s callers: %s" % ("UTF-8" if enc == 1 else "GBK", ", ".join(figures)))
            print("speed: %s callers, VK_ScanDetail one call a paragraph (core started): %s" %
                  ("UTF-8" if enc == 1 else "GBK", ", ".join(speeds)))
            api.stop()

        # ---- adjacency, variants and pinyin (GBK callers)
        api.start(work, 0, keyfile_gbk)
        direct = [keys_of(api.scan(p, 2)) for p in paragraphs]
        conv = [] if pinyin_only else subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(paragraphs).encode("utf-8"),
                              stdout=subprocess.PIPE, check=True).stdout.decode("utf-8").split("\n")
        if len(conv) == len(paragraphs):
            total = sum(len(k) for k in direct)
            for mode in (0, 3):
                matched = 0
                for keys, t in zip(direct, conv):
                    if keys:
                        matched += len(keys & keys_of(api.scan(t, mode)))
                print("variants: mode %d finds %d of %d direct keys in the traditional text (%.1f%%)" %
                      (mode, matched, total, 100.0 * matched / max(total, 1)))

        # ---- pinyin noise and evasions
        for mode in (3, 0):
            alarmed = 0
            for art in articles:
                rec = api.scan("\n".join(art), mode)
                if rec and any(r.startswith(SOUND_RULE) for r in rec.get("Rules") or []):
                    alarmed += 1
            print("pinyin: mode %d: %d of %d clean articles raise a sound-variant alarm (%.2f%%)" %
                  (mode, alarmed, len(articles), 100.0 * alarmed / len(articles)))
        readings = {}
        homophones = {}
        plist = os.path.join(build, "data-work", "pinyin_list.txt")
        for line in open(plist, "rb").read().decode("gbk", errors="replace").splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] not in readings:
                readings[parts[0]] = parts[1]
                homophones.setdefault(parts[1], []).append(parts[0])
        rng = random.Random(7)
        cases = []
        for p, keys in zip(paragraphs, direct):
            for k in sorted(keys):
                if all(c in readings for c in k) and rng.random() < 0.05:
                    cases.append((p, k))
        cases = cases[:400]
        evasions = []
        for p, k in cases:
            evasions.append(("spelled", p.replace(k, " " + " ".join(readings[c] for c in k) + " "), k))
            i = rng.randrange(len(k))
            others = [c for c in homophones.get(readings[k[i]], []) if c != k[i] and "\u4e00" <= c <= "\u9fff"]
            if others:
                evasions.append(("homophone", p.replace(k, k[:i] + others[0] + k[i + 1:]), k))
        for mode in (0, 3):
            tally = Counter()
            for kind, text, k in evasions:
                tally[kind, "tried"] += 1
                if found(api.scan(text, mode), k):
                    tally[kind, "found"] += 1
            print("pinyin: evasions found by mode %d: spelled %d of %d, homophone %d of %d" %
                  (mode, tally["spelled", "found"], tally["spelled", "tried"], tally["homophone", "found"],
                   tally["homophone", "tried"]))
        if pinyin_only:
            api.stop()
            return
        # keywords that the month holds only across a punctuation mark or a decimal point
        cross = Counter()
        for p in paragraphs:
            for m in re.finditer(r"([\u4e00-\u9fff])[，、。；：]([\u4e00-\u9fff])", p):
                cross[m.group(1) + m.group(2)] += 1
            for m in re.finditer(r"([０-９])[.．]([０-９])([亿万])", p):
                cross[m.group(1) + m.group(2) + m.group(3)] += 1
        extra = [w for w, _ in cross.most_common() if w not in keywords][:300]
        crossfile = os.path.join(work, "cross-gbk.txt")
        open(crossfile, "wb").write("".join("%s cross 1\n" % w for w in extra).encode("gbk"))
        api.lib.VK_ImportUserDict(crossfile.encode(), False, False, 0)
        apart = 0
        reported = 0
        examples = []
        for p in paragraphs:
            keys = keys_of(api.scan(p, 2))
            plain = unicodedata.normalize("NFKC", p).lower()
            for k in keys:
                reported += 1
                if unicodedata.normalize("NFKC", k).lower() not in plain:
                    apart += 1
                    if len(examples) < 5:
                        examples.append(k)
        print("adjacency: %d of %d keys reported in mode 2 do not stand together in their paragraph (e.g. %s)" %
              (apart, reported, " ".join(examples)))
        api.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
