# The help page of this build's platform, <build>/help/help_index.html beside
# the executable, made from help/help_index.html.in by cmake/HelpPage.cmake:
# one source for both pages, so what they say alike cannot drift apart.
function(vantroo_help_page platform)
  set(page ${CMAKE_BINARY_DIR}/help/help_index.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPLATFORM=${platform} -DINPUT=${CMAKE_SOURCE_DIR}/help/help_index.html.in
            -DOUTPUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/HelpPage.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/help/help_index.html.in ${CMAKE_SOURCE_DIR}/cmake/HelpPage.cmake
    COMMENT "Writing the ${platform} help page")
  add_custom_target(help_page ALL DEPENDS ${page})
  set(VANTROO_HELP_PAGE ${page} PARENT_SCOPE)
endfunction()
