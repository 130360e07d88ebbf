# One static library per source folder, each linking only the layer below it:
#   base -> engine -> audio, net -> ui -> game -> app
#   base -> actors -> pickups -> world -> game
# The rules (actors, pickups, world) link only base, the engine's files that need no SDL.
# Every .cpp of a folder (found anew when files are added) goes into its library. The include
# scan below runs at every build that touches a source, so an upward include fails the build.
include(cmake/layer_table.cmake)
set(layer_globs "")
foreach(entry ${MIRELUNE_LAYERS})
  string(REGEX REPLACE ":.*" "" folder "${entry}")
  list(APPEND layer_globs ${folder}/*.h ${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE LAYER_FILES CONFIGURE_DEPENDS ${layer_globs})
set(LAYER_STAMP "${CMAKE_BINARY_DIR}/layers.checked")
add_custom_command(OUTPUT "${LAYER_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${LAYER_STAMP}
          -P "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake"
  DEPENDS ${LAYER_FILES} "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake"
          "${CMAKE_SOURCE_DIR}/cmake/layer_table.cmake"
  COMMENT "Checking the include layers"
  VERBATIM)
# The engine's files that need no SDL: the world's rules build on these alone (mirelune_base),
# so a program of the rules links no window, picture, sound, events, nor the wall clock.
set(MIRELUNE_ENGINE_BASE data_tables frame_stats json_file log paths random rect sprite
  sprite_order tick_clock tmx_map tmx_values utf8)
set(MIRELUNE_ENGINE_BASE_SOURCES "")
foreach(unit ${MIRELUNE_ENGINE_BASE})
  list(APPEND MIRELUNE_ENGINE_BASE_SOURCES "${CMAKE_SOURCE_DIR}/engine/${unit}.cpp")
endforeach()

# The rules' files one by one, and the SDL-free engine's, through every chain of headers: the
# compiler lists what each reaches, with the flags of its library, and check_layer_deps.cmake
# fails on a forbidden header or a folder not below it. Each runs again when the file or any
# header it reaches changes.
set(LAYER_DEP_STAMPS "")
foreach(path ${LAYER_FILES})
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${path}")
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  string(REGEX REPLACE "^engine/(.*)\\.(h|cpp)$" "\\1" unit "${rel}")
  if(DEFINED MIRELUNE_FORBIDDEN_${folder})
    set(held "${folder}")
    set(lib mirelune_${folder})
  elseif(folder STREQUAL "engine" AND unit IN_LIST MIRELUNE_ENGINE_BASE)
    set(held base)
    set(lib mirelune_base)
  else()
    continue()
  endif()
  set(incs "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>>")
  set(defs "$<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>")
  set(flags "-std=c++${CMAKE_CXX_STANDARD}$<$<BOOL:${incs}>:|-I$<JOIN:${incs},|-I>>"
            "$<$<BOOL:${defs}>:|-D$<JOIN:${defs},|-D>>")
  string(REPLACE ";" "" flags "${flags}")
  set(stamp "${CMAKE_BINARY_DIR}/layer_deps/${rel}.checked")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFILE=${rel}
            -DCOMPILER=${CMAKE_CXX_COMPILER} "-DFLAGS=${flags}" -DDEPFILE=${stamp}.d
            -DSTAMP=${stamp} -DLIST=${held} -P "${CMAKE_SOURCE_DIR}/cmake/check_layer_deps.cmake"
    DEPENDS "${path}" "${CMAKE_SOURCE_DIR}/cmake/check_layer_deps.cmake"
            "${CMAKE_SOURCE_DIR}/cmake/layer_table.cmake"
    DEPFILE "${stamp}.d"
    COMMENT "Checking what ${rel} reaches"
    VERBATIM)
  list(APPEND LAYER_DEP_STAMPS "${stamp}")
endforeach()
add_custom_target(mirelune_layers ALL DEPENDS "${LAYER_STAMP}" ${LAYER_DEP_STAMPS})

function(mirelune_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${name}/*.cpp")
  list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/app/main.cpp")
  if(name STREQUAL "engine")
    list(REMOVE_ITEM sources ${MIRELUNE_ENGINE_BASE_SOURCES})
  endif()
  add_library(mirelune_${name} STATIC ${sources})
  target_include_directories(mirelune_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(mirelune_${name} PUBLIC ${ARGN})
  add_dependencies(mirelune_${name} mirelune_layers)
endfunction()

add_library(mirelune_base STATIC ${MIRELUNE_ENGINE_BASE_SOURCES})
target_include_directories(mirelune_base PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(mirelune_base PUBLIC nlohmann_json::nlohmann_json)
add_dependencies(mirelune_base mirelune_layers)
mirelune_layer(engine mirelune_base PkgConfig::SDL2 PkgConfig::ZSTD ZLIB::ZLIB nlohmann_json::nlohmann_json
  pugixml::pugixml)
mirelune_layer(audio mirelune_engine)
mirelune_layer(net mirelune_engine Boost::headers Threads::Threads)
mirelune_layer(actors mirelune_base)
mirelune_layer(pickups mirelune_actors)
# The replay file compresses its commands with zstd and checks its records with zlib's CRC-32.
mirelune_layer(world mirelune_pickups PkgConfig::ZSTD ZLIB::ZLIB)
mirelune_layer(ui mirelune_pickups mirelune_audio mirelune_net)
mirelune_layer(game mirelune_ui mirelune_world)
mirelune_layer(app mirelune_game)

# Everything under the entry point, for the game, the tests, the benchmarks and the tools.
add_library(mirelune_core INTERFACE)
target_link_libraries(mirelune_core INTERFACE mirelune_app)
