#!/usr/bin/python3
"""Gives an output of the X server in $DISPLAY an EDID, as a monitor's driver
would: a 24-inch monitor named "DELL U2419H" that advertises 640x480, 800x600
and 1024x768 at 60 Hz and 1920x1080 at 60 Hz.

Usage: set_edid.py OUTPUT
"""
import ctypes
import ctypes.util
import sys


def edid():
    b = bytearray(128)
    b[0:8] = b"\x00\xff\xff\xff\xff\xff\xff\x00"
    letters = [ord(c) - ord("A") + 1 for c in "DEL"]
    vendor = (letters[0] << 10) | (letters[1] << 5) | letters[2]
    b[8], b[9] = vendor >> 8, vendor & 0xFF
    b[10], b[11] = 0xC4, 0xA0  # product 0xA0C4
    b[12:16] = (0x12345678).to_bytes(4, "little")
    b[16], b[17] = 12, 2019 - 1990
    b[18], b[19] = 1, 4
    b[20] = 0x80 | 0x25  # digital
    b[21], b[22] = 53, 30  # cm
    b[23] = 120  # gamma 2.20
    b[24] = 0x0A
    b[35], b[36], b[37] = 0x21, 0x08, 0x00  # 640x480, 800x600, 1024x768 at 60 Hz
    for i in range(38, 54):
        b[i] = 0x01
    # 1920 x 1080 at 60 Hz, 527 x 296 mm.
    clock, ha, hb, va, vb = 14850, 1920, 280, 1080, 45
    d = bytearray(18)
    d[0], d[1] = clock & 0xFF, clock >> 8
    d[2], d[3], d[4] = ha & 0xFF, hb & 0xFF, ((ha >> 8) << 4) | (hb >> 8)
    d[5], d[6], d[7] = va & 0xFF, vb & 0xFF, ((va >> 8) << 4) | (vb >> 8)
    d[8], d[9], d[10] = 88, 44, 0x45
    d[12], d[13], d[14] = 527 & 0xFF, 296 & 0xFF, ((527 >> 8) << 4) | (296 >> 8)
    d[17] = 0x1A
    b[54:72] = d
    name = bytearray(18)
    name[3] = 0xFC
    name[5:18] = b"DELL U2419H\n "
    b[72:90] = name
    for start in (90, 108):
        b[start + 3] = 0x10  # unused descriptor
    b[127] = (256 - sum(b[:127]) % 256) % 256
    return bytes(b)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    wanted = sys.argv[1].encode()
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xrandr = ctypes.CDLL(ctypes.util.find_library("Xrandr"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class Resources(ctypes.Structure):
        _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                    ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                    ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong))]

    class OutputInfo(ctypes.Structure):
        _fields_ = [("timestamp", ctypes.c_ulong), ("crtc", ctypes.c_ulong),
                    ("name", ctypes.c_char_p), ("nameLen", ctypes.c_int)]

    xrandr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(Resources)
    xrandr.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xrandr.XRRGetOutputInfo.restype = ctypes.POINTER(OutputInfo)
    xrandr.XRRGetOutputInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ctypes.c_ulong]
    xrandr.XRRChangeOutputProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                               ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]

    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("cannot open the X display")
    res = xrandr.XRRGetScreenResourcesCurrent(dpy, x11.XDefaultRootWindow(dpy))
    blob = edid()
    xa_integer = 19
    for i in range(res.contents.noutput):
        output = res.contents.outputs[i]
        info = xrandr.XRRGetOutputInfo(dpy, res, output)
        if info.contents.name[:info.contents.nameLen] == wanted:
            atom = x11.XInternAtom(dpy, b"EDID", 0)
            xrandr.XRRChangeOutputProperty(dpy, output, atom, xa_integer, 8, 0, blob, len(blob))
            x11.XSync(dpy, 0)
            x11.XCloseDisplay(dpy)
            return
    sys.exit("no output " + sys.argv[1])


main()
