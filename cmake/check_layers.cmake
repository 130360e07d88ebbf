# Fails when a source folder includes a folder that is not below it in the layer table
# (layer_table.cmake).
#   cmake -DSOURCE_DIR=<root> [-DSTAMP=<file>] -P check_layers.cmake
# Every include is resolved as the compiler would find it, whatever its form: "..." first
# against the including file's folder, then against the root (the one include folder of our
# own), <...> against the root; the path is normalised ("../game/x.h", "engine/../game/x.h"),
# and whatever lands in a folder of the table is checked. Includes from outside the tree
# (<SDL2/SDL.h>, <vector>) land in no folder of the table.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
include("${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()
file(REAL_PATH "${SOURCE_DIR}" root)

set(folders "")
set(order "")
foreach(entry ${MIRELUNE_LAYERS})
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 rank)
  set(rank_of_${folder} ${rank})
  list(APPEND folders ${folder})
  string(APPEND order " ${folder}:${rank}")
endforeach()

# The folder of the table that `path` (absolute, normalised) lies in, or "".
function(layer_of path out)
  set(${out} "" PARENT_SCOPE)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  file(RELATIVE_PATH rel "${root}" "${path}")
  if(rel MATCHES "^([^/]+)/")
    set(top "${CMAKE_MATCH_1}")
    if(DEFINED rank_of_${top})
      set(${out} "${top}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(violations "")
foreach(folder ${folders})
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
  foreach(rel ${files})
    cmake_path(GET rel PARENT_PATH rel_dir)
    file(STRINGS "${root}/${rel}" lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(form "${CMAKE_MATCH_1}")
      set(written "${CMAKE_MATCH_2}")
      cmake_path(ABSOLUTE_PATH written BASE_DIRECTORY "${root}" NORMALIZE OUTPUT_VARIABLE from_root)
      set(resolved "${from_root}")
      if(form STREQUAL "\"")
        cmake_path(ABSOLUTE_PATH written BASE_DIRECTORY "${root}/${rel_dir}" NORMALIZE
                   OUTPUT_VARIABLE from_here)
        # The compiler's order: beside the including file first. A file that does not exist
        # yet (a scan of a tree being edited) counts as beside it when written relative.
        if(EXISTS "${from_here}" OR
           (NOT EXISTS "${from_root}" AND written MATCHES "^\\.\\.?/"))
          set(resolved "${from_here}")
        endif()
      endif()
      if(form STREQUAL "<")
        set(shown "<${written}>")
      else()
        set(shown "\"${written}\"")
      endif()
      layer_of("${resolved}" target)
      if(target AND NOT target STREQUAL folder
         AND NOT rank_of_${target} LESS rank_of_${folder})
        string(APPEND violations "  ${rel}:${n}: ${folder}/ may not include ${target}/ (${shown})\n")
      endif()
      if(DEFINED MIRELUNE_FORBIDDEN_${folder})
        file(RELATIVE_PATH resolved_rel "${root}" "${resolved}")
        if(resolved_rel IN_LIST MIRELUNE_FORBIDDEN_${folder})
          string(APPEND violations "  ${rel}:${n}: ${folder}/ may not include ${shown}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Upward include across the layers (folder:rank,${order}):\n${violations}"
    "Reach up through an interface the higher folder implements, or a value it hands down.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
