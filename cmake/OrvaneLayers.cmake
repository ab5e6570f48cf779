# Layers the build enforces. A library's headers are reachable only through an include folder of
# its own in the build tree (layers/<library>/), which holds a link to each of them under its usual
# path ("destination/backups.h"). The library gets that folder as a PUBLIC include directory, so
# its own sources and the targets that link it (directly or through PUBLIC links) see its headers,
# and no other target does: an include of a header from a library a target may not use fails to
# compile ("No such file or directory"). No target is given the source folders themselves.
#
# orvane_layer(<target> [PREFIX <folder>] [HEADERS <header>...])
#   The headers are those of the target's sources (x.h beside x.cpp) and HEADERS, relative to
#   the current source folder; PREFIX is put before each of them in the include folder (the
#   launcher's "launcher/").
function(orvane_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "HEADERS")
  get_target_property(type ${target} TYPE)
  set(headers ${arg_HEADERS})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE "${source}" AND source MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
          list(APPEND headers "${header}")
        endif()
      endif()
    endforeach()
  endif()
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${root}")
  foreach(header IN LISTS headers)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
      message(FATAL_ERROR "orvane_layer(${target}): no header ${header}")
    endif()
    set(link "${root}/${arg_PREFIX}${header}")
    get_filename_component(folder "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${link}" SYMBOLIC)
  endforeach()
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
