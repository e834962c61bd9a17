#!/usr/bin/env python3
"""Page-topic task for the rule classifier from the People's Daily month (pfr1998).

Each article (date-page-article of the paragraph ids) is a document: its first paragraph the
title, the others the content; its page (01 to 12) its topic.
From the training days, each page gets one rule: OR over the K words (two characters or more,
content tags) most typical of the page (share on the page times the log of that share over the
share in the whole month), at least MIN hits in title and content together. Days from TEST_FROM
on are held out for the test (default 20: days 28 to 31 hold pages 01 to 04 only, so a test of
them alone would favour the classes named first).

usage: rules_topics.py 199801.txt OUTDIR [K] [MIN] [TEST_FROM]
writes OUTDIR/pages.rules (UTF-8) and OUTDIR/test.tsv ("label<TAB>title<TAB>content").
"""
import collections
import math
import os
import re
import sys

TOKEN = re.compile(r"^\[?(.+?)/([A-Za-z]+)\]?[a-z]*$")
CONTENT_TAGS = ("n", "v", "a", "vn", "an", "ns", "nt", "nz", "j", "i", "l")


def articles(path):
    """(day, page, [paragraph tokens]) per article, in file order."""
    current, key = [], None
    with open(path, encoding="gbk", errors="replace") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            pid = parts[0].split("/")[0]
            day, page, art = int(pid[6:8]), pid[9:11], pid[12:15]
            if (day, page, art) != key:
                if current:
                    yield key[0], key[1], current
                current, key = [], (day, page, art)
            tokens = []
            for t in parts[1:]:
                m = TOKEN.match(t.lstrip("["))
                if m:
                    tokens.append((m.group(1), m.group(2)))
            current.append(tokens)
    if current:
        yield key[0], key[1], current


def main():
    src, out = sys.argv[1], sys.argv[2]
    k = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    min_hits = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    test_from = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    os.makedirs(out, exist_ok=True)
    page_words = collections.defaultdict(collections.Counter)
    all_words = collections.Counter()
    pages = collections.Counter()
    tests = []
    for day, page, paras in articles(src):
        text = ["".join(w for w, _ in p) for p in paras]
        if day < test_from:
            pages[page] += 1
            seen = {w for p in paras for w, tag in p if tag in CONTENT_TAGS and len(w) >= 2}
            for w in seen:  # document frequency
                page_words[page][w] += 1
                all_words[w] += 1
        else:
            title = text[0]
            content = "\n".join(text[1:])
            tests.append((page, title, content))
    n_docs = sum(pages.values())
    rules = []
    for page in sorted(pages):
        scored = []
        for w, c in page_words[page].items():
            if c < 3:
                continue
            p_page = c / pages[page]
            p_all = all_words[w] / n_docs
            scored.append((p_page * math.log(p_page / p_all), w))
        scored.sort(reverse=True)
        rules.append(("版" + page, [w for _, w in scored[:k]]))
    with open(os.path.join(out, "pages.rules"), "w", encoding="utf-8") as f:
        f.write("<certainty>0.8</certainty>\n<rules><rulenum>%d</rulenum></rules>\n" % len(rules))
        for i, (cls, words) in enumerate(rules):
            f.write('<rule id="%d"><classid>%s</classid><toprule>OR</toprule><effectvalue>1</effectvalue>'
                    "<imperfectvsmsim>0</imperfectvsmsim><subrules><subrulenum>1</subrulenum>"
                    '<subrule id="1"><operator>OR/TEXT/%d</operator><value>%s</value></subrule>'
                    "</subrules></rule>\n" % (i, cls, min_hits, " ".join(words)))
    with open(os.path.join(out, "test.tsv"), "w", encoding="utf-8") as f:
        for page, title, content in tests:
            f.write("版%s\t%s\t%s\n" % (page, title.replace("\t", " "), content.replace("\t", " ").replace("\n", " ")))
    print("training articles %d, test articles %d, classes %d, %d words a rule, at least %d hits"
          % (n_docs, len(tests), len(rules), k, min_hits))


if __name__ == "__main__":
    main()
