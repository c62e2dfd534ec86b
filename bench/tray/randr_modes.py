#!/usr/bin/env python3
"""Prints xrandr arguments for the timings' RandR modes, shaped as machine.py
shapes the simulated ones (sizes in steps, three rates):
  randr_modes.py newmodes FROM TO          the mode lines of modes FROM … TO-1
  randr_modes.py addmodes FROM TO OUTPUT   adds them to the output"""
import sys

RATES = (60, 50, 75)


def name(i):
    return "bench%d" % i


def mode_line(i):
    width, height = 640 + 16 * (i // 3), 480 + 9 * (i // 3)
    rate = RATES[i % 3]
    h = (width, width + 48, width + 80, width + 160)
    v = (height, height + 3, height + 8, height + 30)
    clock = h[3] * v[3] * rate / 1e6
    return ["--newmode", name(i), "%.3f" % clock, *map(str, h), *map(str, v), "-hsync", "+vsync"]


action, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
arguments = []
for i in range(first, last):
    arguments += mode_line(i) if action == "newmodes" else ["--addmode", sys.argv[4], name(i)]
print(" ".join(arguments))
