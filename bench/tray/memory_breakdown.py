#!/usr/bin/env python3
"""Sums copies of /proc/PID/smaps by mapping (the heap, anonymous memory, each
library or file) and prints, in KiB, each part's private memory (its
Anonymous, with Private_Dirty beside it), its Pss and its Rss. Given a
baseline's copy too, it prints the baseline's private memory beside it and
sorts by what the program adds; else by private memory.
Usage: memory_breakdown.py <smaps> [<baseline smaps>] [rows]"""
import os
import re
import sys

header = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")
FIELDS = ("Private_Dirty", "Anonymous", "Pss", "Rss")


def parts(file):
    sums, name = {}, None
    with open(file) as smaps:
        for line in smaps:
            match = header.match(line)
            if match:
                path = match.group(1).strip()
                name = os.path.basename(path) if path.startswith("/") else (path or "[anonymous]")
                sums.setdefault(name, dict.fromkeys(FIELDS, 0))
                continue
            field, _, value = line.partition(":")
            if name and field in FIELDS:
                sums[name][field] += int(value.split()[0])
    return sums


def private(part):
    # A private page the program wrote is in both counts: Anonymous alone.
    return part["Anonymous"] if part else 0


files = [a for a in sys.argv[1:] if not a.isdigit()]
rows = int(next((a for a in sys.argv[1:] if a.isdigit()), 20))
ours = parts(files[0])
base = parts(files[1]) if len(files) > 1 else {}
names = set(ours) | set(base)
extra = {n: private(ours.get(n)) - private(base.get(n)) for n in names}
order = sorted(names, key=lambda n: -extra[n] if base else -private(ours.get(n)))


def line(selected, label):
    mine = [ours.get(n) for n in selected]
    text = f"  {sum(private(p) for p in mine):8d}"
    for field in ("Private_Dirty", "Anonymous", "Pss", "Rss"):
        text += f" {sum(p[field] for p in mine if p):8d}"
    if base:
        text += f" {sum(private(base.get(n)) for n in selected):8d} {sum(extra[n] for n in selected):8d}"
    print(text + f"  {label}")


print(f"  {'private':>8} {'pr.dirty':>8} {'anon':>8} {'pss':>8} {'rss':>8}" +
      (f" {'base pr.':>8} {'extra':>8}" if base else "") + "  (KiB)")
for name in order[:rows]:
    line([name], name)
line(order[rows:], f"{len(order[rows:])} other mappings")
line(order, "total")
