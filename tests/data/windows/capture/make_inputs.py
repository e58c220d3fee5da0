#!/usr/bin/env python3
"""Writes the texts that capture.sh asks lstrcmpA about, the same every run (fixed seeds).
   make_inputs.py pairs CP   pairs "a<TAB>b": random texts of every byte, and of small
                             alphabets of the code page's letters where the later levels decide
   make_inputs.py list CP    hostile names for a sorted list, one a line"""
import random
import sys

ALL = bytes(range(1, 256))

# Per code page: letters in both cases, with and without marks, that tie on primary weights,
# beside the hyphen, apostrophe, blanks and digits.
TIGHT = {
    1250: [b"aA\xB9\xA5\xE1\xC1\xE4 -'", b"lL\xB3\xA3\xBE\xBC\xE5\xC5-", b"zZ\x9F\x8F\xBF\xAF\x9E\x8E'",
           b"sS\x9C\x8C\x9A\x8A\xBA\xAA\x01", b"eE\xEA\xCA\xE9\xEC\xEB 1", b"oO\xF3\xD3\xF6\xF5\x96\x97.",
           b"cC\xE6\xC6\xE8\xE7nN\xF1\xD1"],
    1251: [b"\xE5\xC5\xB8\xA8eE -'", b"\xE8\xC8\xE9\xC9\xB3\xB2iI-", b"\xE3\xC3\xB4\xA5\xF3\xD3\xA2\xA1'",
           b"\xFC\xDC\xFA\xDA\x96\x97\x01 ", b"\xE0\xC0aA\xF1\xD1cC1", b"\xBA\xAA\xBF\xAF\xBE\xBD\x80\x90.",
           b"\xF8\xD8\xF9\xD9\x9A\x8A\x9C\x8C"],
    1252: [b"aAeE\xE9\xC9\xEB -'.1", b"aA\xAA\xE1\xE3\xE5\xC5 -\x01\x7F\t", b"tT\xFE\xDE\x99hHu\x02-"],
}

# Real-looking names of the code page: book titles and plugin names.
WORDS = {
    1250: ["Ksi\xEA\xBFka", "ksi\xEAga", "\xA3\xF3d\xBC", "\xAF\xF3\xB3w", "Zaw\xF3d", "\x8Cwiat",
           "\x9Cwieca", "\xA5kacz", "Ar\xEAka", "Cz\xEB\x9C\xE6", "\xC6ma", "Zbroja", "\x9Fd\x9Fb\xB3o",
           "Las", "\xB3\xB9ka", "Lis", "\xA3\xB9cz", "Sowa", "s\xF3l", "\x8Cr\xF3dka", "Zenit", "\x8F\xE6",
           "Morrowind", "Vivec", "Ald'ruhn", "co-op", "Tom I", "tom 2"],
    1251: ["\xC0\xE8\xF1\xF2", "\xC2\xEE\xE4\xE0", "\xC1\xEE\xF0\xF9", "\xD0\xFB\xE1\xE0", "\xC8\xE1\xE8\xF1",
           "\xD1\xEE\xED", "\xB8\xEB\xEA\xE0", "\xC5\xEB\xFC", "\xA8\xE6", "\xE5\xE6", "\xCA\xED\xE8\xE3\xE0",
           "\xEA\xED\xE8\xE3\xE0", "\xD2\xEE\xEC 1", "\xF2\xEE\xEC II", "\xDF\xE4", "\xFF\xE4", "\xDD\xF5\xEE",
           "\xB2\xE2\xE0\xED", "\xAA\xE2\xE0", "\xA5\xF0\xE0\xED\xE0", "\xA1\xE0", "Morrowind", "Vivec",
           "Ald'ruhn", "co-op", "cat", "dog", "egg"],
    1252: ["Scroll of Fire", "scroll of fire", "Sc\xF6ll", "\xC9pop\xE9e", "epopee", "co-op", "coop",
           "Ald'ruhn", "Aldruhn", "\xC6sir", "AEsir", "Stra\xDFe", "Strasse", "\xDEorn", "Thorn",
           "na\xEFve", "naive", "Book 1", "Book \xB9", "Book \xBD", "Morrowind", "Vivec", "cat", "dog"],
}


def enc(text):
    return text.encode("latin-1")


def escape(data):
    return "".join(chr(c) if 0x20 <= c <= 0x7E and c != 0x5C else "\\x%02X" % c for c in data)


def randomText(rng, alphabet, longest):
    return bytes(rng.choice(alphabet) for _ in range(rng.randint(0, longest)))


def pairs(cp):
    rng = random.Random(cp * 7919)
    out = []
    for i in range(10000):
        a = randomText(rng, ALL, 6)
        b = randomText(rng, ALL, 6) if i % 2 == 0 else a[: len(a) // 2] + randomText(rng, ALL, 6)
        out.append((a, b))
        tight = TIGHT[cp][i % len(TIGHT[cp])]
        c = randomText(rng, tight, 8)
        d = randomText(rng, tight, 8) if i % 2 == 0 else c[: len(c) // 2] + randomText(rng, tight, 8)
        out.append((c, d))
    words = [enc(w) for w in WORDS[cp]]
    for a in words:
        for b in words:
            out.append((a, b))
    return out


def hostileList(cp):
    rng = random.Random(cp * 104729)
    words = [enc(w) for w in WORDS[cp]]
    names = set(words)
    for w in words:
        names.update({w.upper(), w.lower(), w + b"-", b"-" + w, w + b"'s", w.replace(b" ", b"-"),
                      w + b" 2", w[:3], w[:1]})
    # Long texts whose first 16 weights agree: only the rest, past a list's leads, decides.
    long = b"aaaaaaaaaaaaaaaa"
    for tail in [b"b", b"\xC0", b"\xE0", b"\xA5", b"\xB9", b"\xB8", b"\xA8", b"-b", b"'", b"B", b"\xC5"]:
        names.add(long + tail)
        names.add(words[0] * 4 + tail)
    for _ in range(400):
        tight = rng.choice(TIGHT[cp])
        names.add(randomText(rng, tight + ALL[0x20:0x7F], 20))
        names.add(randomText(rng, ALL, 10))
    names.discard(b"")
    names = sorted(names)
    rng.shuffle(names)
    return names


def main():
    mode, cp = sys.argv[1], int(sys.argv[2])
    out = sys.stdout
    if mode == "pairs":
        for a, b in pairs(cp):
            out.write(escape(a) + "\t" + escape(b) + "\n")
    elif mode == "list":
        for name in hostileList(cp):
            out.write(escape(name) + "\n")
    else:
        sys.exit("usage: make_inputs.py pairs|list CP")


if __name__ == "__main__":
    main()
