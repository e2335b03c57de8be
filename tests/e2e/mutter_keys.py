#!/usr/bin/python3
# The keyboard of a headless mutter: a session of mutter's own remote-desktop
# D-Bus API, which mutter keeps a virtual keyboard for while it is open
# (without one it gives no window the keyboard focus). Prints "ready", then
# for each line of standard input such as "29+102 42+107" (evdev codes, a
# chord held down in order and released backwards) presses the chords and
# prints "sent LINE".
import sys
import time

import dbus

bus = dbus.SessionBus()
service = "org.gnome.Mutter.RemoteDesktop"
desktop = dbus.Interface(bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"), service)
path = desktop.CreateSession()
session = dbus.Interface(bus.get_object(service, path), service + ".Session")
session.Start()
print("ready", flush=True)
for line in sys.stdin:
    for chord in line.split():
        keys = [int(k) for k in chord.split("+")]
        for key in keys:
            session.NotifyKeyboardKeycode(dbus.UInt32(key), True)
        for key in reversed(keys):
            session.NotifyKeyboardKeycode(dbus.UInt32(key), False)
        # Time for the client to act on a chord (a selection) before the next.
        time.sleep(0.05)
    print("sent " + line.strip(), flush=True)
session.Stop()
