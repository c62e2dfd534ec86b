#!/usr/bin/env python3
"""Writes the simulated machine of the timings: N displays with M modes each,
shaped as the benchmarks' machine (sizes in steps, Retina and plain, some at
59.94 Hz, every tenth mode unsafe). Usage: machine.py N M > machine.json"""
import json
import sys

count, modes = int(sys.argv[1]), int(sys.argv[2])
displays = []
for d in range(1, count + 1):
    listed = []
    for i in range(modes):
        width, height = 640 + 16 * (i // 3), 480 + 9 * (i // 3)
        scale = 2 if i % 2 else 1
        listed.append({"width": width, "height": height, "pixelWidth": width * scale,
                       "pixelHeight": height * scale, "refreshRate": 59.94 if i % 3 == 0 else 60,
                       "ioFlags": "0x200001" if i % 10 == 0 else "0x200003", "modeId": i + 1})
    displays.append({"id": d, "main": d == 1, "vendor": 4268, "model": 16620 + d,
                     "serial": 810299980 + d, "screenName": "Monitor %d" % d,
                     "currentMode": min(75, modes - 1), "modes": listed})
json.dump({"displays": displays}, sys.stdout)
