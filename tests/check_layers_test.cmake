# The include scans of the build: a small tree with upward, sideways and downward includes, in
# every spelling, must fail with exactly the upward and sideways ones named, and the real tree
# must pass; then the rules' files through their chains of headers, as the compiler reads them.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DCOMPILER=<c++> -P check_layers_test.cmake
set(check "${SOURCE_DIR}/cmake/check_layers.cmake")
set(tree "${WORK_DIR}/layers_fixture")
file(REMOVE_RECURSE "${tree}")
file(WRITE "${tree}/engine/window.h" "#pragma once\n#include \"engine/rect.h\"\n#include \"net/network_manager.h\"\n")
file(WRITE "${tree}/audio/sound.cpp" "#include \"audio/sound.h\"\n#include \"net/wire.h\"\n")
file(WRITE "${tree}/actors/inventory.h" "#include \"engine/json_file.h\"\n  #  include \"pickups/perks.h\"\n")
file(WRITE "${tree}/ui/menu.cpp" "#include <SDL2/SDL.h>\n#include \"tests/x.h\"\n#include \"actors/player.h\"\n#include \"app/settings_manager.h\"\n")
file(WRITE "${tree}/game/game.cpp" "#include \"ui/menu.h\"\n#include \"engine/log.h\"\n")
# Other spellings of an include of our own: angle brackets, paths relative to the including
# file, paths through another folder; and the includes that reach no folder of the table.
file(WRITE "${tree}/game/game.h" "#pragma once\n")
file(WRITE "${tree}/ui/lobby.cpp"
  "#include <game/game.h>\n#include \"../game/game.h\"\n#include \"menu.h\"\n"
  "#include \"../engine/log.h\"\n#include <vector>\n#include \"../../elsewhere/game/x.h\"\n")
# The world may include what lies below it, but nothing of the window, the mixer or SDL's events.
file(WRITE "${tree}/world/world.cpp"
  "#include \"world/world.h\"\n#include \"actors/player.h\"\n#include \"engine/window.h\"\n"
  "#include <SDL2/SDL_mixer.h>\n#include \"../audio/sound.h\"\n#include <SDL2/SDL_rect.h>\n"
  "#include \"ui/menu.h\"\n")
file(WRITE "${tree}/pickups/sub/heart.cpp"
  "#include \"../../app/main.h\"\n#include \"engine/../game/game.h\"\n#include \"../../actors/a.h\"\n"
  "# include <./ui/../ui/menu.h>\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${check}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the scan passed a tree with upward includes:\n${out}")
endif()
foreach(expected
    "engine/window.h:3: engine/ may not include net/"
    "audio/sound.cpp:2: audio/ may not include net/"
    "actors/inventory.h:2: actors/ may not include pickups/"
    "ui/menu.cpp:4: ui/ may not include app/"
    "ui/lobby.cpp:1: ui/ may not include game/ (<game/game.h>)"
    "ui/lobby.cpp:2: ui/ may not include game/ (\"../game/game.h\")"
    "pickups/sub/heart.cpp:1: pickups/ may not include app/"
    "pickups/sub/heart.cpp:2: pickups/ may not include game/"
    "pickups/sub/heart.cpp:4: pickups/ may not include ui/"
    "world/world.cpp:3: world/ may not include \"engine/window.h\""
    "world/world.cpp:4: world/ may not include <SDL2/SDL_mixer.h>"
    "world/world.cpp:5: world/ may not include \"../audio/sound.h\""
    "world/world.cpp:7: world/ may not include ui/")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the scan did not name \"${expected}\":\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "may not include" named "${out}")
list(LENGTH named count)
if(NOT count EQUAL 13)
  message(FATAL_ERROR "the scan named ${count} includes, expected the 13 wrong ones:\n${out}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -P "${check}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the source tree breaks the layers:\n${out}")
endif()
file(REMOVE_RECURSE "${tree}")

# Through chains of headers: the build's second check preprocesses each rules file with the
# compiler and fails on whatever the file reaches that its folder may not include, however it
# is reached (a header of a lower folder, a macro naming the header, a folder outside the
# table); a file that reaches nothing wrong passes, and its depfile lists the whole chain, so
# the build checks it again when any header on it changes.
set(deps_check "${SOURCE_DIR}/cmake/check_layer_deps.cmake")
set(deps_tree "${WORK_DIR}/layer_deps_fixture")
file(REMOVE_RECURSE "${deps_tree}")
file(WRITE "${deps_tree}/engine/rect.h" "#pragma once\n#include <vector>\n")
file(WRITE "${deps_tree}/engine/chain.h" "#pragma once\n#include \"engine/deeper.h\"\n")
file(WRITE "${deps_tree}/engine/deeper.h" "#pragma once\n#include <SDL2/SDL_events.h>\n")
file(WRITE "${deps_tree}/engine/window.h" "#pragma once\nstruct Window;\n")
file(WRITE "${deps_tree}/engine/clock.h" "#pragma once\nstruct SystemClock;\n")
file(WRITE "${deps_tree}/game/game.h" "#pragma once\n")
file(WRITE "${deps_tree}/tests/helper.h" "#pragma once\n#include \"game/game.h\"\n")
file(WRITE "${deps_tree}/world/events.cpp" "#include \"engine/rect.h\"\n#include \"engine/chain.h\"\n")
file(WRITE "${deps_tree}/world/events.h" "#pragma once\n#include \"../engine/chain.h\"\n")
file(WRITE "${deps_tree}/actors/macro.cpp"
  "#define PICTURE <engine/window.h>\n#include PICTURE\n#include \"engine/clock.h\"\n")
file(WRITE "${deps_tree}/pickups/outside.cpp" "#include \"tests/helper.h\"\n")
file(WRITE "${deps_tree}/world/clean.cpp" "#include \"engine/rect.h\"\n#include <SDL2/SDL_rect.h>\n")
# The SDL-free engine is held to the rules' list.
file(WRITE "${deps_tree}/engine/image.h" "#pragma once\n#include <SDL2/SDL_video.h>\n")
file(WRITE "${deps_tree}/engine/tmx_map.cpp" "#include \"engine/clock.h\"\n#include \"engine/image.h\"\n")
file(WRITE "${deps_tree}/engine/tick_clock.cpp" "#include \"engine/rect.h\"\n")

# check_deps(file out [list]): the list is the file's folder's unless named.
function(check_deps file out)
  file(REMOVE "${deps_tree}/out/${file}.checked")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${deps_tree} -DFILE=${file}
      -DCOMPILER=${COMPILER} "-DFLAGS=-std=c++20|-I${deps_tree}"
      -DDEPFILE=${deps_tree}/out/${file}.d -DSTAMP=${deps_tree}/out/${file}.checked
      -DLIST=${ARGN} -P "${deps_check}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  # The stamp is what the build waits for: written on a pass only.
  set(stamped NO)
  if(EXISTS "${deps_tree}/out/${file}.checked")
    set(stamped YES)
  endif()
  if((rc EQUAL 0 AND NOT stamped) OR (NOT rc EQUAL 0 AND stamped))
    message(FATAL_ERROR "${file}: status ${rc} with the stamp written ${stamped}:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  set(${out}_rc "${rc}" PARENT_SCOPE)
endfunction()

# Each file (with the list it is held to after a ":"), and what its report must name (a "|"
# between two parts of one report).
set(cases
  "world/events.cpp=world/ may not include <SDL2/SDL_events.h>, through world/events.cpp -> engine/chain.h -> engine/deeper.h -> /usr/include/SDL2/SDL_events.h|world/ may not include <SDL2/SDL_video.h>|world/ may not include <SDL2/SDL_gamecontroller.h>"
  "world/events.h=world/ may not include <SDL2/SDL_events.h>, through world/events.h -> engine/chain.h"
  "actors/macro.cpp=actors/ may not include engine/window.h|actors/ may not include engine/clock.h"
  "pickups/outside.cpp=pickups/ may not include game/ (game/game.h), through pickups/outside.cpp -> tests/helper.h -> game/game.h"
  "engine/tmx_map.cpp:base=mirelune_base may not include <SDL2/SDL_video.h>, through engine/tmx_map.cpp -> engine/image.h|mirelune_base may not include engine/clock.h")
foreach(c IN LISTS cases)
  string(REGEX REPLACE "=.*" "" file "${c}")
  string(REGEX REPLACE "^[^=]*=" "" wanted "${c}")
  string(REPLACE "|" ";" wanted "${wanted}")
  set(held "")
  if(file MATCHES "^(.*):(.*)$")
    set(file "${CMAKE_MATCH_1}")
    set(held "${CMAKE_MATCH_2}")
  endif()
  check_deps("${file}" out ${held})
  if(out_rc EQUAL 0)
    message(FATAL_ERROR "${file} passed the check through its headers:\n${out}")
  endif()
  foreach(expected IN LISTS wanted)
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check of ${file} did not name \"${expected}\":\n${out}")
    endif()
  endforeach()
endforeach()

foreach(clean world/clean.cpp engine/tick_clock.cpp:base)
  string(REPLACE ":" ";" args "${clean}")
  check_deps(${args} out)
  if(NOT out_rc EQUAL 0)
    message(FATAL_ERROR "a file that reaches nothing forbidden failed the check:\n${out}")
  endif()
endforeach()
check_deps("world/events.cpp" out)
file(READ "${deps_tree}/out/world/events.cpp.d" dep)
foreach(header engine/chain.h engine/deeper.h SDL2/SDL_events.h)
  string(FIND "${dep}" "${header}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the depfile does not list ${header}:\n${dep}")
  endif()
endforeach()
file(REMOVE_RECURSE "${deps_tree}")
