# Layers that the build enforces. Each library sees its own headers and, through
# what it links, those of the layers below it, never those above: its include
# root holds a link to its own source folder only. A backward include then fails
# to compile ("No such file or directory").

function(vantroo_layer target folder)
  # folder: relative to src, e.g. core or platform/x11
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
