# What a Windows user downloads: a zip (the executable, the help page, a
# README) and a per-user installer made with NSIS, both named after the
# version and the architecture.

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VANTROO_WINDOWS_ARCH win64)
  set(VANTROO_NSIS_TARGET amd64-unicode)
else()
  set(VANTROO_WINDOWS_ARCH win32)
  set(VANTROO_NSIS_TARGET x86-unicode)
endif()
set(VANTROO_PACKAGE_NAME vantroo-${PROJECT_VERSION}-${VANTROO_WINDOWS_ARCH})
set(VANTROO_STAGE ${CMAKE_BINARY_DIR}/stage/Vantroo)
set(VANTROO_ZIP ${CMAKE_BINARY_DIR}/${VANTROO_PACKAGE_NAME}.zip)
set(VANTROO_SETUP ${CMAKE_BINARY_DIR}/${VANTROO_PACKAGE_NAME}-setup.exe)

add_custom_command(OUTPUT ${VANTROO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/stage
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTROO_STAGE}/help
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantroo> ${VANTROO_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTROO_HELP_PAGE} ${VANTROO_STAGE}/help/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${VANTROO_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/stage
          ${CMAKE_COMMAND} -E tar cf ${VANTROO_ZIP} --format=zip Vantroo
  DEPENDS vantroo ${VANTROO_HELP_PAGE} ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
  COMMENT "Packing ${VANTROO_PACKAGE_NAME}.zip")
set(VANTROO_PACKAGES ${VANTROO_ZIP})

find_program(MAKENSIS makensis)
if(MAKENSIS)
  add_custom_command(OUTPUT ${VANTROO_SETUP}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${VANTROO_STAGE}
            -DICON=${CMAKE_SOURCE_DIR}/resources/windows/vantroo.ico -DOUTFILE=${VANTROO_SETUP} -DTARGET=${VANTROO_NSIS_TARGET}
            ${CMAKE_SOURCE_DIR}/packaging/windows/vantroo.nsi
    DEPENDS ${VANTROO_ZIP} ${CMAKE_SOURCE_DIR}/packaging/windows/vantroo.nsi
    COMMENT "Making ${VANTROO_PACKAGE_NAME}-setup.exe")
  list(APPEND VANTROO_PACKAGES ${VANTROO_SETUP})
else()
  message(STATUS "makensis not found: no installer")
endif()
add_custom_target(windows_packages ALL DEPENDS ${VANTROO_PACKAGES})
