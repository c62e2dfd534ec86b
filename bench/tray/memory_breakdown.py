#!/usr/bin/env python3
"""Sums copies of /proc/PID/smaps by mapping (the heap, anonymous memory, each
library or file) and prints the largest resident parts in KiB, with the share
the program wrote itself (private dirty). Given a baseline's copy too, it
prints each part beside the baseline's and sorts by what the program adds.
Usage: rss_breakdown.py <smaps> [<baseline smaps>] [rows]"""
import os
import re
import sys

header = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def parts(file):
    rss, dirty, name = {}, {}, None
    with open(file) as smaps:
        for line in smaps:
            match = header.match(line)
            if match:
                path = match.group(1).strip()
                name = os.path.basename(path) if path.startswith("/") else (path or "[anonymous]")
                continue
            field, _, value = line.partition(":")
            if field == "Rss":
                rss[name] = rss.get(name, 0) + int(value.split()[0])
            elif field == "Private_Dirty":
                dirty[name] = dirty.get(name, 0) + int(value.split()[0])
    return rss, dirty


files = [a for a in sys.argv[1:] if not a.isdigit()]
rows = int(next((a for a in sys.argv[1:] if a.isdigit()), 20))
rss, dirty = parts(files[0])
base = parts(files[1])[0] if len(files) > 1 else {}
extra = {name: rss.get(name, 0) - base.get(name, 0) for name in set(rss) | set(base)}
order = sorted(extra, key=lambda name: -extra[name] if base else -rss.get(name, 0))
print(f"  {'rss':>7} {'dirty':>7}" + (f" {'base':>7} {'extra':>7}" if base else "") + "  (KiB)")
for name in order[:rows]:
    line = f"  {rss.get(name, 0):7d} {dirty.get(name, 0):7d}"
    print(line + (f" {base.get(name, 0):7d} {extra[name]:7d}" if base else "") + f"  {name}")
rest = order[rows:]
line = f"  {sum(rss.get(n, 0) for n in rest):7d} {sum(dirty.get(n, 0) for n in rest):7d}"
if base:
    line += f" {sum(base.get(n, 0) for n in rest):7d} {sum(extra[n] for n in rest):7d}"
print(line + f"  {len(rest)} other mappings")
total = f"  {sum(rss.values()):7d} {sum(dirty.values()):7d}"
print(total + (f" {sum(base.values()):7d} {sum(extra.values()):7d}" if base else "") + "  total")
