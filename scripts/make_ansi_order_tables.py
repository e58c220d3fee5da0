#!/usr/bin/env python3
"""Writes src/platform/ansi_order_tables.inc: the order tables of code pages 1250 and 1251
from the sort keys that LCMapStringA gave for each single byte in the user locale of the
edition (tests/data/windows/sortkeys-CP.txt, see capture/capture.sh there). A sort key is
the primary weights (two bytes an element), then the marks, the cases and the special
weights, each part ended by 01, the whole by 00; a mark or case left out is 02."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def entries(path):
    table = {}
    for line in open(path):
        fields = [int(x, 16) for x in line.split()]
        byte, key = fields[0], fields[1:]
        assert key[-1] == 0, line
        parts = [[]]
        for x in key[:-1]:
            if x == 1 and len(parts) < 5:
                parts.append([])
            else:
                parts[-1].append(x)
        primary, marks, cases, extra, special = parts
        assert not extra, line
        weights = [primary[k] << 8 | primary[k + 1] for k in range(0, len(primary), 2)]
        assert len(weights) <= 3 and len(marks) <= len(weights) and len(cases) <= len(weights), line
        marks += [2] * (len(weights) - len(marks))
        cases += [2] * (len(weights) - len(cases))
        weight = 0
        if special:
            # FF FF, the weight, 12: the place is the compare's own business.
            assert special[:2] == [0xFF, 0xFF] and len(special) == 4 and not weights, line
            weight = special[2]
        table[byte] = (list(zip(weights, marks, cases)), weight)
    assert sorted(table) == list(range(1, 256))
    return table


def write(out, cp):
    table = entries(os.path.join(ROOT, "tests/data/windows/sortkeys-%d.txt" % cp))
    out.write("constexpr Table kTable%d = {{\n" % cp)
    out.write("    {},  // the zero byte ends the text\n")
    for byte in range(1, 256):
        elements, special = table[byte]
        inner = ", ".join("{0x%04X, 0x%02X, 0x%02X}" % e for e in elements)
        out.write("    {%d, 0x%02X, {{%s}}},  // %02X\n" % (len(elements), special, inner, byte))
    out.write("}};\n\n")


def main():
    target = os.path.join(ROOT, "src/platform/ansi_order_tables.inc")
    with open(target, "w") as out:
        out.write("// Written by scripts/make_ansi_order_tables.py from the captured sort keys; do not\n"
                  "// edit. Per byte: elements, special weight, {primary, mark, case} per element.\n\n")
        for cp in (1250, 1251):
            write(out, cp)
    print(target)


if __name__ == "__main__":
    sys.exit(main())
