#!/usr/bin/env python3
# Gaps in the active window as a window manager makes them during focus changes: the root's
# _NET_ACTIVE_WINDOW set to None (a WINDOW property, as the manager writes it) for a while, then back
# to the window. openbox's own gaps last 2-4 ms; these are longer, so that a poll can land in one.
# Prints the wall-clock time of each gap's start and end.
# Usage: active-window-gaps.py <window> <gaps> <gap-seconds> <between-seconds>
import ctypes
import sys
import time

window, gaps, gap, between = int(sys.argv[1], 0), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("active-window-gaps: cannot open the display")
root = xlib.XDefaultRootWindow(display)
active = xlib.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0)
XA_WINDOW, PROP_MODE_REPLACE = 33, 0


def set_active(value):
    data = ctypes.c_ulong(value)  # format 32 is passed as longs
    xlib.XChangeProperty(display, root, active, XA_WINDOW, 32, PROP_MODE_REPLACE, ctypes.byref(data), 1)
    xlib.XSync(display, 0)


for _ in range(gaps):
    set_active(0)
    start = time.time()
    time.sleep(gap)
    set_active(window)
    print(f"{start:.3f} {time.time():.3f}", flush=True)
    time.sleep(between)
