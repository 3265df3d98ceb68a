# Vantroo's views in plain Win32 (no toolkit): the main window with its pages
# and tray icon, the shortcut dialog, the message boxes, and the executable's
# resources (icon, common-controls 6 and DPI manifest, version information).

enable_language(RC)

add_library(vantroo_win32ui STATIC
  src/ui/win32/AccessibleNames.cpp src/ui/win32/Layout.cpp src/ui/win32/MainWindow.cpp src/ui/win32/MessageUi.cpp
  src/ui/win32/ShortcutDialog.cpp src/ui/win32/TabbedListBox.cpp
  src/ui/win32/TrayIcon.cpp src/ui/win32/TrayMenu.cpp)
vantroo_layer(vantroo_win32ui ui/win32)
target_link_libraries(vantroo_win32ui PUBLIC vantroo_core vantroo_win32 vantroo_delay_comctl32 shell32
                      vantroo_delay_uxtheme vantroo_delay_ole32 gdi32 user32)
# The W calls throughout; the core keeps UTF-8.
target_compile_definitions(vantroo_win32ui PRIVATE UNICODE _UNICODE)

# Resources are reached by no symbol, so a static library would drop them:
# every program that links the views gets the object itself.
add_library(vantroo_win32res OBJECT resources/windows/vantroo.rc)
target_sources(vantroo_win32ui INTERFACE $<TARGET_OBJECTS:vantroo_win32res>)
