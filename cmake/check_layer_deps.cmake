# Fails when one file of a folder with a forbidden list (layer_table.cmake), or of the SDL-free
# engine, reaches a forbidden header, or a folder that is not below its own, through any chain
# of headers. The list is the compiler's own: the file is preprocessed with the flags of its
# library, and every header the compiler opens is checked, so no spelling, macro or header of
# another folder hides one.
#   cmake -DSOURCE_DIR=<root> -DFILE=<folder/file relative to the root> -DCOMPILER=<c++>
#         -DFLAGS=<flags separated by |> -DDEPFILE=<out.d> -DSTAMP=<file> [-DLIST=<name>]
#         -P check_layer_deps.cmake
# LIST names the forbidden list, MIRELUNE_FORBIDDEN_<name>: the file's folder by default, "base"
# for the engine's files that mirelune_base compiles.
# DEPFILE names the STAMP's dependencies, so the build runs this again whenever one of them
# changes; STAMP is touched when the file passes.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
include("${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake")

foreach(var SOURCE_DIR FILE COMPILER DEPFILE STAMP)
  if(NOT ${var})
    message(FATAL_ERROR "check_layer_deps: ${var} is not set")
  endif()
endforeach()
file(REAL_PATH "${SOURCE_DIR}" root)
string(REGEX REPLACE "/.*" "" folder "${FILE}")
foreach(entry ${MIRELUNE_LAYERS})
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 rank)
  set(rank_of_${name} ${rank})
endforeach()
if(NOT DEFINED rank_of_${folder})
  message(FATAL_ERROR "check_layer_deps: ${FILE} is in no folder of the layer table")
endif()

string(REPLACE "|" ";" flags "${FLAGS}")
list(REMOVE_ITEM flags "-I" "-D")  # what a library's empty entries leave
get_filename_component(dep_dir "${DEPFILE}" DIRECTORY)
file(MAKE_DIRECTORY "${dep_dir}")
# -H prints every header as it is opened, one dot per level: the chain that leads to one.
execute_process(
  COMMAND "${COMPILER}" ${flags} -x c++ -H -M -MT "${STAMP}" -MF "${DEPFILE}" "${root}/${FILE}"
  WORKING_DIRECTORY "${root}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE tree)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FILE} does not preprocess:\n${tree}")
endif()

# A forbidden item of our own tree (its first folder is one of the table) is matched from the
# root, any other by the end of its path.
set(own_items "")
set(other_items "")
if(NOT LIST)
  set(LIST "${folder}")
endif()
if(NOT DEFINED MIRELUNE_FORBIDDEN_${LIST})
  message(FATAL_ERROR "check_layer_deps: the layer table has no list MIRELUNE_FORBIDDEN_${LIST}")
endif()
# Who is held to the list, in a report: the folder, or the library a file of it goes into.
set(who "${folder}/")
if(NOT LIST STREQUAL folder)
  set(who "mirelune_${LIST}")
endif()
foreach(item IN LISTS MIRELUNE_FORBIDDEN_${LIST})
  string(REGEX REPLACE "/.*" "" top "${item}")
  if(DEFINED rank_of_${top})
    list(APPEND own_items "${item}")
  else()
    list(APPEND other_items "${item}")
  endif()
endforeach()

# How a header is named in a report: from the root when it is ours, else as the compiler found it.
function(shown path out)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH path "${root}" "${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# What is wrong with reaching `path` (absolute, normalised), or "".
function(fault_of path out)
  set(${out} "" PARENT_SCOPE)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH rel "${root}" "${path}")
    if(rel IN_LIST own_items)
      set(${out} "${who} may not include ${rel}" PARENT_SCOPE)
      return()
    endif()
    if(rel MATCHES "^([^/]+)/")
      set(top "${CMAKE_MATCH_1}")
      if(DEFINED rank_of_${top} AND NOT top STREQUAL folder
         AND NOT rank_of_${top} LESS rank_of_${folder})
        set(${out} "${who} may not include ${top}/ (${rel})" PARENT_SCOPE)
      endif()
    endif()
    return()
  endif()
  foreach(item IN LISTS other_items)
    string(LENGTH "/${item}" n)
    string(LENGTH "${path}" len)
    if(len LESS n)
      continue()
    endif()
    math(EXPR at "${len} - ${n}")
    string(SUBSTRING "${path}" ${at} -1 tail)
    if(tail STREQUAL "/${item}")
      set(${out} "${who} may not include <${item}>" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Walk the tree of opened headers with the chain that leads to each; each fault is named once,
# with the first chain that reaches it.
string(REPLACE ";" "\\;" tree "${tree}")
string(REPLACE "\n" ";" lines "${tree}")
set(chain "")
set(seen "")
set(violations "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^(\\.+) (.+)$")
    continue()
  endif()
  string(LENGTH "${CMAKE_MATCH_1}" depth)
  cmake_path(ABSOLUTE_PATH CMAKE_MATCH_2 BASE_DIRECTORY "${root}" NORMALIZE OUTPUT_VARIABLE path)
  math(EXPR keep "${depth} - 1")
  list(SUBLIST chain 0 ${keep} chain)
  fault_of("${path}" fault)
  if(fault AND NOT path IN_LIST seen)
    list(APPEND seen "${path}")
    set(through "")
    foreach(step IN LISTS chain)
      shown("${step}" step)
      string(APPEND through "${step} -> ")
    endforeach()
    shown("${path}" last)
    string(APPEND violations "  ${FILE}: ${fault}, through ${FILE} -> ${through}${last}\n")
  endif()
  list(APPEND chain "${path}")
endforeach()

# The dependency list itself, in case a header was opened without being shown in the tree.
file(READ "${DEPFILE}" deps)
string(REGEX REPLACE "\\\\\n" " " deps "${deps}")
string(REGEX REPLACE "^[^:]*: " "" deps "${deps}")
string(REGEX MATCHALL "[^ \t\n]+" deps "${deps}")
foreach(dep IN LISTS deps)
  cmake_path(ABSOLUTE_PATH dep BASE_DIRECTORY "${root}" NORMALIZE OUTPUT_VARIABLE path)
  fault_of("${path}" fault)
  if(fault AND NOT path IN_LIST seen)
    list(APPEND seen "${path}")
    string(APPEND violations "  ${FILE}: ${fault}\n")
  endif()
endforeach()

if(violations)
  file(REMOVE "${STAMP}")
  message(FATAL_ERROR "A file reaches, through its headers, what it may not include:\n${violations}"
    "Include the SDL-free part (engine/tmx_map.h, engine/tick_clock.h, engine/rect.h) or reach "
    "up through an interface the higher folder implements.")
endif()
file(TOUCH "${STAMP}")
