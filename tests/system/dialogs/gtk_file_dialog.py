#!/usr/bin/python3
"""A GTK Open or Save dialog that reports what it shows, for the tests of
taking another program's file dialog to a folder.

    gtk_file_dialog.py 3|4 open|save|folder|folder-typed|plain FOLDER [NAME]

Prints "folder PATH" whenever its current folder changes, "name TEXT" when
the Save dialog's name changes, and "response ID" if it is answered (which a
switch must never do); each line flushed at once."""

import sys

import gi

version, mode, folder = sys.argv[1], sys.argv[2], sys.argv[3]
name = sys.argv[4] if len(sys.argv) > 4 else ""
gi.require_version("Gtk", version + ".0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def say(*words):
    print(*words, flush=True)




if mode == "plain":
    # An ordinary window with a text box: no file dialog.
    Gtk.init() if version == "4" else None
    window = Gtk.Window(title="Dialog under test")
    entry = Gtk.Entry()
    if version == "4":
        window.set_child(entry)
        window.present()
    else:
        window.add(entry)
        window.show_all()
    say("shown")
    GLib.MainLoop().run()
    sys.exit(0)

typed = mode == "folder-typed"
if typed:
    mode = "folder"
action = {"save": Gtk.FileChooserAction.SAVE, "open": Gtk.FileChooserAction.OPEN,
          "folder": Gtk.FileChooserAction.SELECT_FOLDER}[mode]
last = {}


def report():
    current = dialog.get_current_folder()
    if version == "4":
        current = current.get_path() if current else None
    if current != last.get("folder"):
        last["folder"] = current
        say("folder", current)
    if mode == "save":
        typed = dialog.get_current_name() or ""
        if typed != last.get("name"):
            last["name"] = typed
            say("name", typed)
    return True


def answered(_dialog, response):
    say("response", int(response))
    loop.quit()


if version == "3":
    dialog = Gtk.FileChooserDialog(title="Dialog under test", action=action)
    dialog.add_buttons("_Cancel", Gtk.ResponseType.CANCEL,
                       "_Save" if mode == "save" else "_Open", Gtk.ResponseType.ACCEPT)
    dialog.set_current_folder(folder)
else:
    Gtk.init()
    dialog = Gtk.FileChooserDialog(title="Dialog under test", action=action)
    dialog.add_buttons("_Cancel", Gtk.ResponseType.CANCEL,
                       "_Save" if mode == "save" else "_Open", Gtk.ResponseType.ACCEPT)
    dialog.set_current_folder(Gio.File.new_for_path(folder))
dialog.set_default_response(Gtk.ResponseType.ACCEPT)
if mode == "save" and name:
    dialog.set_current_name(name)
dialog.connect("response", answered)
loop = GLib.MainLoop()
# Polled: GTK 4 has no signal for a change of folder.
GLib.timeout_add(30, report)
dialog.show() if version == "4" else dialog.show_all()


def show_location(widget):
    # GTK 3: the location box opened, as Ctrl+L does.
    if isinstance(widget, Gtk.FileChooserWidget):
        widget.emit("location-popup", "")
    elif isinstance(widget, Gtk.Container):
        widget.foreach(show_location)


if typed:
    show_location(dialog)
say("shown")
loop.run()
