#!/usr/bin/python3
"""A notification area for the tray tests: owns org.kde.StatusNotifierWatcher
with a host, prints each item's properties, writes its pixmaps as
DIR/icon-SIZE.pam and, with --activate, clicks it.
  sni_watcher.py DIR [--activate]"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER, ITEM = "org.kde.StatusNotifierWatcher", "org.kde.StatusNotifierItem"
PROPERTIES = "org.freedesktop.DBus.Properties"
# dbus-python introspects no properties, and Qt reads only introspected ones.
INTROSPECTION = """<node><interface name="%s">
 <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
 <property name="IsStatusNotifierHostRegistered" type="b" access="read"/></interface>
 <interface name="%s"><method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
 <arg type="v" direction="out"/></method></interface></node>""" % (WATCHER, PROPERTIES)


def say(line):
    print(line, flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus, folder, activate):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus, self.folder, self.activate = bus, folder, activate

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        say("registered %s %s" % (name, path))
        GLib.idle_add(self.inspect, name, path)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return {"IsStatusNotifierHostRegistered": True}[name]

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    def inspect(self, name, path):
        item = self.bus.get_object(name, path, introspect=False)
        props = item.GetAll(ITEM, dbus_interface=PROPERTIES, timeout=5, byte_arrays=True)
        for key in ("Category", "Id", "Title", "Status", "IconName", "ItemIsMenu", "Menu"):
            say("%s=%s" % (key, props.get(key, "(none)")))
        say("ToolTip=%s" % props["ToolTip"][2] if "ToolTip" in props else "ToolTip=(none)")
        for width, height, argb in props.get("IconPixmap", []):
            rgba = bytearray(argb)  # alpha last, as PAM has it
            rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[1::4], argb[2::4], argb[3::4], argb[0::4]
            with open("%s/icon-%d.pam" % (self.folder, width), "wb") as out:
                out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height))
                out.write(rgba)
        say("IconPixmap=%s" % " ".join("%dx%d" % (w, h) for w, h, _ in props.get("IconPixmap", [])))
        if self.activate:
            item.Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM, timeout=5)
            say("activated")
        return False


DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
watcher = Watcher(session, sys.argv[1], "--activate" in sys.argv[2:])
# The name once the object answers.
owned = dbus.service.BusName(WATCHER, session, do_not_queue=True)
GLib.MainLoop().run()
