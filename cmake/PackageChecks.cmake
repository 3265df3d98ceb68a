# Read by cpack before it packs: refuse a package whose executable would look
# for its data somewhere other than where the package puts it.
if(NOT CPACK_VANTROO_CONFIGURED_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR
    "This build was configured with CMAKE_INSTALL_PREFIX=${CPACK_VANTROO_CONFIGURED_PREFIX}, but "
    "the package installs into ${CPACK_PACKAGING_INSTALL_PREFIX}, so the installed Vantroo would "
    "not find its help page. Configure the build with "
    "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} and run cpack again.")
endif()
