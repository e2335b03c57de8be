#!/usr/bin/python3
# Saves KWin's picture of the whole workspace as a PNG (ScreenShot2 writes
# raw ARGB32 into a pipe we pass it).
#   kwin_shot.py OUT.png
import os
import subprocess
import sys

import dbus

shot = dbus.Interface(dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                      "org.kde.KWin.ScreenShot2")
r, w = os.pipe()
meta = shot.CaptureWorkspace({"include-cursor": False}, dbus.types.UnixFd(w))
os.close(w)
data = bytearray()
while chunk := os.read(r, 1 << 20):
    data += chunk
width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", sys.argv[1]], input=rows, check=True)
