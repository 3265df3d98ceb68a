# Vantroo for the Linux desktop: the services every Linux desktop shares, the
# X11 hot keys, the Qt views and the composition that puts them together.

find_package(PkgConfig REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)

# The request channel's client side and wire format, without Qt: what the
# light client of the desktop's hot-key commands needs.
add_library(vantroo_request_client STATIC
  src/platform/linux/RequestClient.cpp src/platform/linux/RequestProtocol.cpp
  src/platform/linux/RuntimeDir.cpp)
vantroo_layer(vantroo_request_client platform/linux)

# The keysyms of the virtual-key codes (X11's and Wayland's alike): what the
# hot-key back ends need of the Linux folder (with its header-only GLib
# helpers), without the core.
add_library(vantroo_virtual_keys STATIC src/platform/linux/VirtualKeys.cpp)
vantroo_layer(vantroo_virtual_keys platform/linux)
target_link_libraries(vantroo_virtual_keys PUBLIC vantroo_hotkeys)

# What every Linux desktop shares: files, runtime folder, instance lock,
# request socket and the answers to its control requests, the session's end
# as a signal, a copy started for requests, autostart entry, collation and
# folder opener.
add_library(vantroo_linux STATIC
  src/platform/linux/AtspiFileDialogs.cpp
  src/platform/linux/AutostartEntry.cpp src/platform/linux/Collation.cpp
  src/platform/linux/ControlRequests.cpp
  src/platform/linux/DesktopEntry.cpp src/platform/linux/FileStorage.cpp
  src/platform/linux/FolderShell.cpp src/platform/linux/InstanceGuard.cpp
  src/platform/linux/Paths.cpp src/platform/linux/RequestServer.cpp src/platform/linux/SessionBus.cpp
  src/platform/linux/SessionEndSignals.cpp src/platform/linux/StartedCopy.cpp)
vantroo_layer(vantroo_linux platform/linux)
target_link_libraries(vantroo_linux PUBLIC vantroo_request_client vantroo_virtual_keys vantroo_core Qt6::Core
  Qt6::DBus PkgConfig::ICU PkgConfig::GIO)
# glib's headers use "signals" as an identifier.
target_compile_definitions(vantroo_linux PUBLIC QT_NO_KEYWORDS)

# Hot keys and key labels of an X11 session (also XWayland's).
add_library(vantroo_x11 STATIC
  src/platform/x11/X11HotKeyRegistrar.cpp src/platform/x11/X11KeyLabels.cpp
  src/platform/x11/X11Keycodes.cpp src/platform/x11/X11ActiveWindow.cpp)
vantroo_layer(vantroo_x11 platform/x11)
target_link_libraries(vantroo_x11 PUBLIC vantroo_virtual_keys vantroo_hotkeys Qt6::Core PkgConfig::XCB)

# Hot keys of a Wayland session: the desktop portal's global shortcuts.
add_library(vantroo_wayland STATIC
  src/platform/wayland/KdeShortcutHolder.cpp src/platform/wayland/KdeShortcutService.cpp
  src/platform/wayland/PortalHotKeyRegistrar.cpp src/platform/wayland/PortalRequests.cpp
  src/platform/wayland/PortalSession.cpp
  src/platform/wayland/PortalTrigger.cpp)
vantroo_layer(vantroo_wayland platform/wayland)
set_target_properties(vantroo_wayland PROPERTIES AUTOMOC ON)
target_link_libraries(vantroo_wayland PUBLIC vantroo_virtual_keys vantroo_hotkeys Qt6::Core Qt6::Gui Qt6::DBus)

# Hot keys under sway: bindings through its IPC socket.
add_library(vantroo_sway STATIC
  src/platform/sway/SwayConfig.cpp src/platform/sway/SwayHotKeyRegistrar.cpp src/platform/sway/SwayIpc.cpp)
vantroo_layer(vantroo_sway platform/sway)
target_link_libraries(vantroo_sway PUBLIC vantroo_virtual_keys vantroo_hotkeys Qt6::Core)

# Hot keys of GNOME Shell without the portal: GNOME's custom shortcuts.
add_library(vantroo_gnome STATIC src/platform/gnome/GnomeAccelerators.cpp
  src/platform/gnome/GnomeKeybindings.cpp src/platform/gnome/GnomeShortcutRegistrar.cpp)
vantroo_layer(vantroo_gnome platform/gnome)
target_link_libraries(vantroo_gnome PUBLIC vantroo_virtual_keys vantroo_hotkeys PkgConfig::GIO)

# The views in Qt Widgets.
add_library(vantroo_qtui STATIC
  src/ui/qt/HotKeyField.cpp src/ui/qt/MainWindow.cpp src/ui/qt/ShortcutDialog.cpp
  src/ui/qt/QtKeyToVirtualKey.cpp src/ui/qt/QtMessageUi.cpp src/ui/qt/TabbedListBox.cpp
  src/ui/qt/TrayIcon.cpp src/ui/qt/MainWindow.ui src/ui/qt/ShortcutDialog.ui resources/vantroo.qrc)
vantroo_layer(vantroo_qtui ui/qt)
set_target_properties(vantroo_qtui PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_link_libraries(vantroo_qtui PUBLIC vantroo_core Qt6::Widgets Qt6::DBus)

# This platform's composition over the shared start-up sequence.
add_executable(vantroo src/app/linux/HotKeyBackendChoice.cpp src/app/linux/LinuxDesktop.cpp src/app/linux/main.cpp)
target_link_libraries(vantroo PRIVATE vantroo_app vantroo_qtui vantroo_linux vantroo_x11 vantroo_wayland
  vantroo_sway vantroo_gnome)

# The command of GNOME's custom shortcuts: `vantroo --hotkey CODE` without the
# toolkit's libraries, which would take most of the time of a key press.
add_executable(vantroo-hotkey src/app/linux/hotkey_main.cpp)
target_link_libraries(vantroo-hotkey PRIVATE vantroo_request_client)

# The help page lives beside the executable, as it does once installed.
vantroo_help_page(linux)
add_dependencies(vantroo help_page)
