# Fails when a source folder includes a folder that is not below it in the layer table.
#   cmake -DSOURCE_DIR=<root> [-DSTAMP=<file>] -P check_layers.cmake
# The table is bottom to top; folders of the same rank (audio, net) do not include each other.
set(MIRELUNE_LAYERS engine:0 audio:1 net:1 actors:2 pickups:3 ui:4 game:5 app:6)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

foreach(entry ${MIRELUNE_LAYERS})
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 rank)
  set(rank_of_${folder} ${rank})
  list(APPEND folders ${folder})
endforeach()

set(violations "")
foreach(folder ${folders})
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(rel ${files})
    file(STRINGS "${SOURCE_DIR}/${rel}" lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(DEFINED rank_of_${target} AND NOT target STREQUAL folder
           AND NOT rank_of_${target} LESS rank_of_${folder})
          string(APPEND violations "  ${rel}:${n}: ${folder}/ may not include ${target}/\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Upward include across the layers "
    "(engine -> audio, net -> actors -> pickups -> ui -> game -> app):\n${violations}"
    "Reach up through an interface the higher folder implements, or a value it hands down.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
