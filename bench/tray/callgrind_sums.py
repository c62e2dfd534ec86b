#!/usr/bin/env python3
"""Reads a callgrind dump: prints the instructions by object (the program, each
library) and, for each function whose name holds one of the given texts, how
often it was called and its inclusive instructions.
Usage: callgrind_sums.py <callgrind.out> [function text…]"""
import re
import sys

names = {"fn": {}, "cfn": {}, "ob": {}, "cob": {}, "fl": {}, "fi": {}, "fe": {}, "cfi": {}, "cfl": {}}
compressed = re.compile(r"^(c?(?:fn|ob|fl|fi|fe))=\((\d+)\)(?: (.*))?$")
by_object, calls, inclusive = {}, {}, {}
wanted = sys.argv[2:]
ob = fn = cfn = None
pending_call = False
shared = {}  # ids are shared between fn and cfn, ob and cob, fl/fi/fe/cfi/cfl


def resolve(kind, ident, name):
    key = {"fn": "fn", "cfn": "fn", "ob": "ob", "cob": "ob"}.get(kind, "fl")
    table = shared.setdefault(key, {})
    if name is not None:
        table[ident] = name
    return table.get(ident, "?")


with open(sys.argv[1]) as dump:
    for line in dump:
        line = line.rstrip("\n")
        match = compressed.match(line)
        if match:
            kind, ident, name = match.groups()
            value = resolve(kind, ident, name)
            if kind == "ob":
                ob = value
            elif kind == "fn":
                fn = value
            elif kind == "cfn":
                cfn = value
            continue
        if line.startswith("calls="):
            count = int(line.split("=")[1].split()[0])
            pending_call = True
            for text in wanted:
                if text in cfn:
                    calls[cfn] = calls.get(cfn, 0) + count
            continue
        if line and (line[0].isdigit() or line[0] in "+-*"):
            fields = line.split()
            cost = int(fields[1]) if len(fields) > 1 else 0
            if pending_call:
                pending_call = False
                for text in wanted:
                    if text in cfn:
                        inclusive[cfn] = inclusive.get(cfn, 0) + cost
            else:
                by_object[ob] = by_object.get(ob, 0) + cost

total = sum(by_object.values())
print(f"  {total:15,d}  in all")
for name, cost in sorted(by_object.items(), key=lambda item: -item[1])[:6]:
    print(f"  {cost:15,d}  {name.split('/')[-1]}")
for name in sorted(calls):
    print(f"  {calls[name]:6d} calls, {inclusive.get(name, 0):15,d} inclusive  {name[:110]}")
