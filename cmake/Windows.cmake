# Vantroo for Windows: native Win32, cross-built with mingw-w64. One
# statically linked executable that needs nothing installed, with the help
# page beside it.

# Unicode (W) calls throughout; UTF-8 inside the core. Windows 7 is the
# oldest system with MOD_NOREPEAT.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# No DLL of the compiler's runtime, so the executable runs on a bare Windows.
add_link_options(-static -static-libgcc -static-libstdc++)

# comctl32, uxtheme and ole32 are loaded at their first call, not at the
# start: in the tray Vantroo needs none of them (the window's controls, the
# dialog and COM for the shell wait for their first use), and under Wine each
# costs a megabyte or more at rest. dlltool makes their delay-import
# libraries from the functions Vantroo calls; mingw-w64's delayimp loads them.
# 32-bit import names carry stdcall decorations that these lists lack: the
# i686 build imports them plainly.
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${VANTROO_MINGW_TRIPLET}-dlltool dlltool REQUIRED)
endif()
set(VANTROO_DELAYLOAD_DIR ${CMAKE_BINARY_DIR}/delayload)
file(MAKE_DIRECTORY ${VANTROO_DELAYLOAD_DIR})
foreach(dll comctl32 uxtheme ole32)
  add_library(vantroo_delay_${dll} INTERFACE)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_libraries(vantroo_delay_${dll} INTERFACE ${dll})
    continue()
  endif()
  set(def ${CMAKE_SOURCE_DIR}/cmake/delayload/${dll}.def)
  set(lib ${VANTROO_DELAYLOAD_DIR}/lib${dll}_delay.a)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll}.dll --output-delaylib ${lib}
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "dlltool could not make ${lib}")
  endif()
  target_link_libraries(vantroo_delay_${dll} INTERFACE ${lib} delayimp)
endforeach()

# The services of Windows: hot keys, key names, the shell, the instance
# mutex, requests to the running copy and a copy started for them, collation,
# the settings file, the Run entry and the Explorer verb.
add_library(vantroo_win32 STATIC
  src/platform/win32/Collation.cpp src/platform/win32/CopyData.cpp
  src/platform/win32/ExplorerVerb.cpp src/platform/win32/FileDialogSwitcher.cpp src/platform/win32/FileStorage.cpp
  src/platform/win32/FolderShell.cpp src/platform/win32/InstanceMutex.cpp
  src/platform/win32/KeyLabels.cpp src/platform/win32/Paths.cpp
  src/platform/win32/RunEntry.cpp src/platform/win32/SettingsEncoding.cpp
  src/platform/win32/StartedCopy.cpp src/platform/win32/Text.cpp
  src/platform/win32/Win32HotKeyRegistrar.cpp)
vantroo_layer(vantroo_win32 platform/win32)
target_link_libraries(vantroo_win32 PUBLIC vantroo_core shell32 vantroo_delay_ole32 advapi32 user32 kernel32)

# The views (Win32 windows, resources, manifest), when present.
if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/Win32Views.cmake)
  include(${CMAKE_SOURCE_DIR}/cmake/Win32Views.cmake)
endif()

if(TARGET vantroo_win32ui AND EXISTS ${CMAKE_SOURCE_DIR}/src/app/win32/WindowsDesktop.cpp)
  # This platform's composition over the shared start-up sequence.
  add_executable(vantroo WIN32 src/app/win32/WindowsDesktop.cpp src/app/win32/main.cpp)
  target_link_libraries(vantroo PRIVATE vantroo_app vantroo_win32ui vantroo_win32)
  # wmain: arguments as UTF-16, converted to UTF-8 (a plain main would get
  # them squashed into the ANSI code page).
  # The symbols stay in the build folder's copy only in debug builds.
  target_link_options(vantroo PRIVATE -municode $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)
  set_target_properties(vantroo PROPERTIES OUTPUT_NAME vantroo)

  # Its own help page: settings, the Run value, Explorer, the notification area.
  vantroo_help_page(windows)
  add_dependencies(vantroo help_page)
  include(${CMAKE_SOURCE_DIR}/cmake/WindowsPackage.cmake)
endif()
