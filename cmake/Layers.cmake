# talvik_layer_includes(<target> <folder> [BASE <dir>])
# Gives <target> an include root of its own in the build tree that holds only the headers of <folder>
# (relative to BASE, default src/), linked file by file, so `#include "<folder>/X.h"` keeps its spelling
# for the target and for what links it, while other layers' headers are reached only by linking them.
# File by file because sub-folders are layers of their own (services/e2ee lives inside services).
# Calling it again for the same target adds another folder to the same root.
function(talvik_layer_includes target folder)
  cmake_parse_arguments(ARG "" "BASE" "" ${ARGN})
  if(NOT ARG_BASE)
    set(ARG_BASE ${CMAKE_SOURCE_DIR}/src)
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(dir ${root}/${folder})
  # A new header makes the build configure again, which adds its link.
  file(GLOB headers CONFIGURE_DEPENDS ${ARG_BASE}/${folder}/*.h)
  file(MAKE_DIRECTORY ${dir})
  set(names "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    list(APPEND names ${name})
    if(NOT IS_SYMLINK ${dir}/${name})
      file(CREATE_LINK ${header} ${dir}/${name} SYMBOLIC)
    endif()
  endforeach()
  # Links of removed headers go, so a stale header cannot be included.
  file(GLOB present RELATIVE ${dir} ${dir}/*)
  foreach(name IN LISTS present)
    if(NOT name IN_LIST names)
      file(REMOVE ${dir}/${name})
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
