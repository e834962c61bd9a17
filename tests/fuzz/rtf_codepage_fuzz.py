#!/usr/bin/env python3
"""Fuzzing of the RTF code-page step of the converter (data/Scrivel/09Scrivel, rtf_unicode_escapes).

  python3 tests/fuzz/rtf_codepage_fuzz.py RUNS [SEED]

Each run builds an RTF text from a fixed seed together with what the step must make of it: plain
text (kept), runs of \\'hh escapes of text in the document's code page (each character becomes its
\\uN escapes with "?" fallbacks, UTF-16 units, surrogate pairs above U+FFFF), runs of arbitrary
bytes (decoded with replacement) and \\uN escapes with their \\'hh fallback (kept). Every fourth run
is raw bytes with RTF pieces in them, which must only go through without an exception. The same
seed gives the same inputs, so a failure can be replayed; the failing input is printed."""
import importlib.machinery
import os
import random
import sys
import types

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONVERTER = os.path.join(ROOT, "data", "Scrivel", "09Scrivel")

# The code pages of the runs: the \\ansicpg written (None: no \\ansicpg) and the codec meant.
CODE_PAGES = [(936, "cp936"), (950, "cp950"), (1252, "cp1252"), (65001, "utf-8"), (1251, "cp1251"),
              (None, "cp1252"), (99999, "cp1252"), (0, "cp1252")]
TEXTS = ["中文", "報告", "abc", "é", "Ω", "—", "😀", "𠀀", "\\", "{", "}", "'", " ", "\t", "\x01"]
PLAIN = ["{\\rtf1 ", "\\par ", "\\b ", "hello ", "}", "{\\fonttbl{\\f0 SimSun;}}", "x", " "]


def load_converter():
    loader = importlib.machinery.SourceFileLoader("scrivel", CONVERTER)
    module = types.ModuleType(loader.name)
    module.__file__ = CONVERTER
    loader.exec_module(module)
    return module


def hex_escapes(raw):
    return b"".join(b"\\'%02x" % b if i % 2 else b"\\'%02X" % b for i, b in enumerate(raw))


def unicode_escapes(text):
    utf16 = text.encode("utf-16-le", "surrogatepass")
    out = []
    for k in range(0, len(utf16), 2):
        n = utf16[k] | utf16[k + 1] << 8
        out.append("\\u%d ?" % (n if n < 32768 else n - 65536))
    return "".join(out).encode("ascii")


def made_document(rng):
    """An RTF text and what the step must make of it."""
    number, codec = rng.choice(CODE_PAGES)
    head = b"{\\rtf1\\ansi" + (b"\\ansicpg%d" % number if number is not None else b"") + b" "
    source, expected = [head], [head]
    for _ in range(rng.randrange(1, 12)):
        kind = rng.randrange(4)
        if kind == 0:
            text = "".join(rng.choice(TEXTS) for _ in range(rng.randrange(1, 5)))
            try:
                raw = text.encode(codec)
            except UnicodeEncodeError:
                continue  # the code page has no such character: no document holds it
            source.append(hex_escapes(raw))
            expected.append(unicode_escapes(raw.decode(codec, "replace")))
        elif kind == 1:
            raw = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 6)))
            source.append(hex_escapes(raw))
            expected.append(unicode_escapes(raw.decode(codec, "replace")))
        elif kind == 2:
            n = rng.randrange(-32768, 32768)
            kept = b"\\u%d%s%s" % (n, b" " if rng.randrange(2) else b"", hex_escapes(bytes([rng.randrange(256)])))
            source.append(kept)
            expected.append(kept)
        # Plain text between the runs (without it two runs would be one).
        plain = rng.choice(PLAIN).encode("ascii")
        source.append(plain)
        expected.append(plain)
    return b"".join(source), b"".join(expected)


def raw_bytes(rng):
    pieces = [b"\\'", b"\\u", b"\\ansicpg", b"65001", b"936", b"-", b" ", b"ff", b"8", b"{", b"}", b"\\"]
    out = []
    for _ in range(rng.randrange(0, 40)):
        out.append(rng.choice(pieces) if rng.randrange(2) else bytes([rng.randrange(256)]))
    return b"".join(out)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else int(os.environ.get("FUZZ_SEED", "1"))
    converter = load_converter()
    rng = random.Random(seed)
    for run in range(runs):
        if run % 4 == 3:
            data, expected = raw_bytes(rng), None
        else:
            data, expected = made_document(rng)
        try:
            got = converter.rtf_unicode_escapes(data)
        except Exception as e:  # noqa: BLE001 (any exception is the finding)
            print("run %d: %r raised %r" % (run, data, e))
            return 1
        if expected is not None and got != expected:
            print("run %d: %r\n  gave     %r\n  expected %r" % (run, data, got, expected))
            return 1
    print("rtf_codepage_fuzz: Done %d runs" % runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
