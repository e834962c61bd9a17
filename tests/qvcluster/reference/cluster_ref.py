#!/usr/bin/env python3
"""Reference for the clustering engine's phrase discovery and clusters, written from their
description: forward maximum matching into word ids, the posting index (position, next id), seed
threshold, accessor variety, weights, breadth-wise growth, the offer of candidates to clusters
(two occurrences per document and parse, merging into earlier clusters) and the trim.

Writes corpora (hand-made and random, small and large) as input files of cluster_dump, runs it, and
compares the clusters it prints with those computed here. Usage: cluster_ref.py <cluster_dump>
"""
import math
import random
import struct
import subprocess
import sys
import tempfile

STOP, NO_SEED, WEAK, NO_SEED_WEAK, BOOSTED = 1, 2, 3, 4, 5
SMALL_CAPACITY = 10000
MAX_WORDS = 50


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Engine:
    def __init__(self, words, filters):
        self.ids, self.texts, self.cls = {}, [], []
        for text, c in words:
            if text in self.ids:  # a repeated word keeps its id; the stop class wins, else the larger
                i = self.ids[text]
                self.cls[i] = STOP if STOP in (c, self.cls[i]) else max(c, self.cls[i])
                continue
            self.ids[text] = len(self.texts)
            self.texts.append(text)
            self.cls.append(c)
        self.maxlen = max(len(t) for t in self.texts)
        self.filter = "\r\n" + "\r\n".join(filters) + "\r\n"
        self.store = False
        self.clusters = []  # [phrase, weight, {signature: count}]
        self.reset_corpus()

    def reset_corpus(self):
        self.corpus, self.posts, self.docs, self.served = [], {}, [], {}
        self.started = False  # a corpus exists from the first text on, even an empty one

    def segment(self, text):
        out, i = [], 0
        while i < len(text):
            for n in range(min(self.maxlen, len(text) - i), 0, -1):
                if text[i:i + n] in self.ids:
                    out.append(self.ids[text[i:i + n]])
                    i += n
                    break
            else:
                out.append(-1)
                i += 1
        return out

    def add(self, text, sig):
        self.started = True
        units = self.segment(text)
        for k, wid in enumerate(units):
            pos = len(self.corpus)
            self.corpus.append(wid)
            if wid >= 0 and self.cls[wid] != STOP:
                nxt = units[k + 1] if k + 1 < len(units) else -1
                self.posts.setdefault(wid, []).append((pos, nxt))
        if sig:
            self.docs.append((sig, len(self.corpus) - 1))

    def small(self):
        return len(self.corpus) < SMALL_CAPACITY

    def avg_df(self):
        counts = [len(p) for p in self.posts.values() if p]
        avg = sum(counts) // len(counts) if counts else 800000
        return max(avg // 10, 1 if self.small() else 2)

    @staticmethod
    def variety(ids, negatives):
        av = negatives + len(ids)
        if -1 in ids:
            root = math.sqrt(av - 1)
            av = int(root) if root > 2.0 else 2
        return av

    def compute_av(self, cand, avg):
        before, after, bneg, aneg = {}, {}, 0, 0
        for pos, nxt in cand["posts"]:
            at = pos - len(cand["words"])
            b = self.corpus[at] if at >= 0 else -1
            before[b] = before.get(b, 0) + 1
            bneg += b < 0
            after[nxt] = after.get(nxt, 0) + 1
            aneg += nxt < 0
        cand["bav"], cand["aav"] = self.variety(before, bneg), self.variety(after, aneg)
        if not self.small() and cand["bav"] <= 1:
            return False
        cand["next"] = [(i, c) for i, c in sorted(after.items()) if c >= avg and i >= 0 and self.cls[i] != STOP]
        return True

    def phrase(self, words):
        return "".join(self.texts[w] for w in words)

    def weight(self, cand):
        words, n = cand["words"], len(cand["words"])
        lo, hi = min(cand["bav"], cand["aav"]), max(cand["bav"], cand["aav"])
        weak = self.cls[words[-1]] in (WEAK, NO_SEED_WEAK)
        if self.small():
            w = f32(1.5 * lo)
            if n >= 2 and hi <= 1:
                w = f32(0.8 * lo)
            nbytes = len(self.texts[words[0]].encode("gbk")) if n == 1 else 0
            if n == 1 and nbytes <= 2:
                w = 0.0
            elif weak:
                w = f32(0.1 * w)
            elif n == 1 and nbytes <= 6:
                w = f32(lo)
        else:
            w = f32(50.0 * lo + n)
            if n == 1 or cand["aav"] <= 1 or weak:
                w = 0.0
        for wid in words:
            if self.cls[wid] == BOOSTED:
                w = f32(w * 30)
        if sum(1 for a, b in zip(words, words[1:]) if a == b) > 1:
            w = 0.0
        if "\r\n" + self.phrase(words) + "\r\n" in self.filter:
            w = 0.0
        cand["weight"] = w

    @staticmethod
    def combine(before, after, cap):
        out, i, j = [], 0, 0
        while i < len(before) and j < len(after) and len(out) < cap:
            if after[j][0] == before[i][0] + 1:
                out.append(after[j])
                i, j = i + 1, j + 1
            elif after[j][0] > before[i][0] + 1:
                i += 1
            else:
                j += 1
        return out

    def find_doc(self, pos, start):
        for k in range(start, len(self.docs)):
            if self.docs[k][1] >= pos:
                return k
        return None

    def offer(self, cand, earlier):
        if cand["weight"] <= 0:
            return
        phrase, docs = self.phrase(cand["words"]), {}
        if self.docs:
            cur, start = None, 0
            for pos, _ in cand["posts"]:
                if cur is None or pos > self.docs[cur][1]:
                    k = self.find_doc(pos, start)
                    if k is None:
                        continue
                    cur = start = k
                sig = self.docs[cur][0]
                if self.store:
                    self.served[sig] = self.served.get(sig, 0) + 1
                    if self.served[sig] > 2:
                        continue
                docs[sig] = docs.get(sig, 0) + 1
            if self.store and (not docs or len(self.clusters) > 2 * 2000):
                return
        if phrase in earlier:
            into = self.clusters[earlier[phrase]]
            into[1] = f32(into[1] + cand["weight"])
            into[2].update(docs)
        else:
            self.clusters.append([phrase, cand["weight"], docs])

    def parse(self):
        if not self.started:
            return
        avg = self.avg_df()
        cands = []
        for wid in range(len(self.texts)):
            p = self.posts.get(wid, [])
            if not p or len(p) < avg or self.cls[wid] in (STOP, NO_SEED, NO_SEED_WEAK):
                continue
            cand = {"words": [wid], "posts": p}
            if self.compute_av(cand, avg):
                self.weight(cand)
                cands.append(cand)
        order, e = [], 0
        while e < len(cands):
            entry = cands[e]
            if len(entry["words"]) < MAX_WORDS:
                for nid, count in entry["next"]:
                    posts = self.combine(entry["posts"], self.posts.get(nid, []), count)
                    if not posts:
                        continue
                    grown = {"words": entry["words"] + [nid], "posts": posts}
                    if self.compute_av(grown, avg):
                        self.weight(grown)
                        cands.append(grown)
                order.append((e, entry["weight"]))
            e += 1
        order.sort(key=lambda it: (-it[1], -it[0]))
        earlier = {}
        for k, c in enumerate(self.clusters):
            earlier.setdefault(c[0], k)
        for e, _ in order:
            self.offer(cands[e], earlier)
        if self.docs:
            keep = sorted(range(len(self.clusters)), key=lambda k: (-self.clusters[k][1], -k))[:2000]
            self.clusters = [self.clusters[k] for k in keep]
        self.reset_corpus()

    def dump(self):
        out = []
        for phrase, weight, docs in self.clusters:
            out.append("\t".join(["cluster", phrase, "%.6g" % weight] +
                                 ["%s:%d" % (s, docs[s]) for s in sorted(docs, key=lambda s: s.encode())]))
        return out + ["end"]


def run_case(dump, lines):
    words = [(f[1], int(f[2])) for f in (l.split("\t") for l in lines) if f[0] == "word"]
    filters = [l.split("\t")[1] for l in lines if l.startswith("filter\t")]
    eng, expected = Engine(words, filters), []
    for l in lines:
        f = l.split("\t")
        if f[0] == "store":
            eng.store = f[1] == "1"
        elif f[0] == "doc":
            eng.add(f[2] if len(f) > 2 else "", "" if f[1] == "-" else f[1])
        elif f[0] == "parse":
            eng.parse()
            expected += eng.dump()
    with tempfile.TemporaryDirectory() as tmp:
        with open(tmp + "/input.txt", "w", encoding="utf-8") as fp:
            fp.write("\n".join(lines) + "\n")
        got = subprocess.run([dump, tmp + "/input.txt", tmp + "/data"], capture_output=True, text=True, check=True)
    return expected, got.stdout.splitlines()


def hand_made():
    words = [("天气", 0), ("预报", 0), ("足球", 0), ("比赛", 0), ("的", 1), ("了", 3), ("会议", 5), ("今天", 2),
             ("北京", 0), ("记者", 0), ("明天", 0), ("下雨", 0), ("开始", 0), ("举行", 0), ("报道", 0), ("人民", 5),
             ("代表", 5), ("大会", 0), ("天气预报员", 0), ("在", 4)]
    lines = ["word\t%s\t%d" % w for w in words] + ["filter\t记者", "filter\t足球比赛举行"]
    texts = ["今天天气预报明天下雨", "北京天气预报今天下雨", "记者天气预报开始下雨", "今天足球比赛开始举行",
             "北京足球比赛今天举行", "明天足球比赛举行了", "人民代表大会在北京开始", "人民代表大会今天举行",
             "记者报道人民代表大会的会议", "天气预报天气预报天气预报", "天气预报员说明天下雨", "未知的字在这里"]
    for store in ("1", "0"):
        case = lines + ["store\t" + store]
        case += ["doc\t%d\t%s" % (i + 1, t) for i, t in enumerate(texts)] + ["parse"]
        case += ["doc\t-\t今天天气预报", "doc\t20\t北京天气预报", "doc\t3\t天气预报下雨", "parse", "parse"]
        yield "hand-made, storage " + store, case


def random_case(seed, ndocs):
    rnd = random.Random(seed)
    chars = "天气预报足球比赛会议今天北京记者明天下雨开始举行人民代表大会经济发展改革政府工作报告地区气温"
    vocab = []
    while len(vocab) < 40:
        n = rnd.choice([1, 2, 2, 2, 3])
        w = "".join(rnd.choice(chars) for _ in range(n))
        if w not in vocab:
            vocab.append(w)
    words = [(w, rnd.choice([0, 0, 0, 0, 1, 2, 3, 4, 5])) for w in vocab]
    lines = ["word\t%s\t%d" % w for w in words]
    lines += ["filter\t" + rnd.choice(vocab) + rnd.choice(vocab) for _ in range(3)]
    lines.append("store\t%d" % rnd.randint(0, 1))
    topics = [[rnd.choice(vocab) for _ in range(rnd.randint(2, 4))] for _ in range(5)]
    for d in range(ndocs):
        parts = []
        for _ in range(rnd.randint(1, 4)):
            parts += rnd.choice(topics) if rnd.random() < 0.6 else [rnd.choice(vocab)]
            if rnd.random() < 0.1:
                parts.append("们")  # not in the dictionary
        sig = "-" if rnd.random() < 0.05 else str(rnd.randint(0, 3 * ndocs))
        lines.append("doc\t%s\t%s" % (sig, "".join(parts)))
        if rnd.random() < 2.0 / ndocs:
            lines.append("parse")
    lines.append("parse")
    return "random seed %d, %d documents" % (seed, ndocs), lines


def main():
    dump = sys.argv[1]
    cases = list(hand_made())
    cases += [random_case(seed, 40) for seed in range(30)]
    cases += [random_case(100 + seed, 2500) for seed in range(3)]  # past 10000 ids: large corpora
    failed = 0
    for name, lines in cases:
        expected, got = run_case(dump, lines)
        if expected != got:
            failed += 1
            print("MISMATCH in %s" % name)
            for k in range(max(len(expected), len(got))):
                e = expected[k] if k < len(expected) else "<none>"
                g = got[k] if k < len(got) else "<none>"
                if e != g:
                    print("  line %d\n    reference: %s\n    engine:    %s" % (k, e, g))
                    break
        elif not any(l.startswith("cluster") for l in expected):
            print("note: %s gives no cluster" % name)
    print("%d of %d corpora agree" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
