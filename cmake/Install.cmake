# Installation into the usual places of the Linux desktop, and the Debian
# package built from it (cpack -G DEB in the build folder).

install(TARGETS vantroo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Found by the executable in ../libexec/vantroo, whatever the prefix.
install(TARGETS vantroo-hotkey RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vantroo)

# Application menu entry and icon theme.
install(FILES ${CMAKE_SOURCE_DIR}/data/com.example.vantroo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vantroo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vantroo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vantroo.png)
endforeach()

# What software centres show (GNOME Software, KDE Discover).
install(FILES ${CMAKE_SOURCE_DIR}/data/com.example.vantroo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The help page, where the executable looks for it once installed: beside
# its own folder, in ../share/vantroo/help, whatever the prefix.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "The executable looks for its help page in ../share/vantroo/help: with "
                  "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and "
                  "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} the Help button finds none.")
endif()
install(FILES ${VANTROO_HELP_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/vantroo/help)

# Manual page and changelog compressed as Debian wants them: at the highest
# level, without a name or time in the header, so every build packs the same bytes.
find_program(VANTROO_GZIP gzip REQUIRED)
set(VANTROO_PACKED_DOCS)
foreach(pair "data/vantroo.1:vantroo.1.gz" "data/package/changelog:changelog.gz")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 packed)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packed/${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packed
    COMMAND ${VANTROO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/packed/${packed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND VANTROO_PACKED_DOCS ${CMAKE_BINARY_DIR}/packed/${packed})
endforeach()
add_custom_target(vantroo_packed_docs ALL DEPENDS ${VANTROO_PACKED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/packed/vantroo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packed/changelog.gz ${CMAKE_SOURCE_DIR}/data/package/copyright
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pages for users (which desktop works how; installing and the
# file-manager actions), where its links find them.
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktops.md ${CMAKE_SOURCE_DIR}/docs/install.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# File-manager actions. Nemo and Dolphin read system-wide folders; Nautilus
# scripts and Thunar's actions live in the user's home only, so those two are
# shipped for the user to copy (see docs/install.md).
set(VANTROO_FILEMANAGER ${CMAKE_SOURCE_DIR}/data/filemanager)
install(FILES ${VANTROO_FILEMANAGER}/nemo/vantroo-add-folder-shortcut.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
# KIO asks for the run bit only in the user's own folder, not in the system's.
install(FILES ${VANTROO_FILEMANAGER}/dolphin/vantroo-add-folder-shortcut.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(PROGRAMS "${VANTROO_FILEMANAGER}/nautilus/Add Folder Shortcut…"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vantroo/filemanager/nautilus)
install(FILES ${VANTROO_FILEMANAGER}/thunar/uca-vantroo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vantroo/filemanager/thunar)

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantroo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orbelle Software")
set(CPACK_PACKAGE_CONTACT "Orbelle Software <vantroo@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hot keys for your folders, from the tray")
set(CPACK_STRIP_FILES ON)
# The package installs into /usr whatever prefix the build was configured
# for: the executable finds its help page relative to itself.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orbelle Software <vantroo@example.com>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vantroo binds system-wide hot keys to folders. Keep a list of folder
shortcuts, each a folder with an optional key combination such as
Ctrl+Alt+D; while Vantroo sits in the tray, pressing the combination in
any program opens that folder in the file manager. The folders are also
listed in the tray icon's menu.
.
Vantroo needs an X11 session, or a Wayland session whose desktop offers
global shortcuts (KDE Plasma, GNOME 48); file-manager actions for Nemo
and Dolphin are installed, and for Nautilus and Thunar shipped to copy.")
# The libraries linked in are computed by dpkg-shlibdeps; Qt's X11 platform
# plugin is loaded at run time, so libqt6gui6 only recommends it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# xdg-open is the last way to open a folder when neither the file manager's
# D-Bus service nor GIO can.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
