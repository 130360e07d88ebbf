# The include scan of the build: a small tree with upward, sideways and downward includes, in
# every spelling, must fail with exactly the upward and sideways ones named, and the real tree
# must pass.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P check_layers_test.cmake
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
