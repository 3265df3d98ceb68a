# Installation into the usual places of the Linux desktop, and the Debian
# package built from it (cpack -G DEB in the build folder).

install(TARGETS vantroo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Application menu entry and icon theme.
install(FILES ${CMAKE_SOURCE_DIR}/data/vantroo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vantroo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vantroo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vantroo.png)
endforeach()

# The help page, where the executable looks for it once installed
# (VANTROO_DATADIR/vantroo/help).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vantroo/help)

install(FILES ${CMAKE_SOURCE_DIR}/data/vantroo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# File-manager actions. Nemo and Dolphin read system-wide folders; Nautilus
# scripts and Thunar's actions live in the user's home only, so those two are
# shipped for the user to copy (see the README).
set(VANTROO_FILEMANAGER ${CMAKE_SOURCE_DIR}/data/filemanager)
install(FILES ${VANTROO_FILEMANAGER}/nemo/vantroo-add-folder-shortcut.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
# KIO ignores a service menu that is not executable.
install(PROGRAMS ${VANTROO_FILEMANAGER}/dolphin/vantroo-add-folder-shortcut.desktop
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
# The executable finds its help page through the prefix it was built for, so
# the package is laid out under that same prefix; it must be /usr (checked
# when cpack runs, see PackageChecks.cmake).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_VANTROO_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)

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
Vantroo needs an X11 session; file-manager actions for Nemo and Dolphin
are installed, and for Nautilus and Thunar shipped to copy.")
# The libraries linked in are computed by dpkg-shlibdeps; Qt's X11 platform
# plugin is loaded at run time, so libqt6gui6 only recommends it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# xdg-open is the last way to open a folder when neither the file manager's
# D-Bus service nor GIO can.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
