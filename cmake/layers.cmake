# One static library per source folder, each linking only the layer below it:
#   engine -> audio, net -> actors -> pickups -> world, ui -> game -> app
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
add_custom_target(mirelune_layers ALL DEPENDS "${LAYER_STAMP}")

function(mirelune_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${name}/*.cpp")
  list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/app/main.cpp")
  add_library(mirelune_${name} STATIC ${sources})
  target_include_directories(mirelune_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(mirelune_${name} PUBLIC ${ARGN})
  add_dependencies(mirelune_${name} mirelune_layers)
endfunction()

mirelune_layer(engine PkgConfig::SDL2 PkgConfig::ZSTD ZLIB::ZLIB nlohmann_json::nlohmann_json
  pugixml::pugixml)
mirelune_layer(audio mirelune_engine)
mirelune_layer(net mirelune_engine Boost::headers Threads::Threads)
mirelune_layer(actors mirelune_audio mirelune_net)
mirelune_layer(pickups mirelune_actors)
mirelune_layer(world mirelune_pickups)
mirelune_layer(ui mirelune_pickups)
mirelune_layer(game mirelune_ui mirelune_world)
mirelune_layer(app mirelune_game)

# Everything under the entry point, for the game, the tests, the benchmarks and the tools.
add_library(mirelune_core INTERFACE)
target_link_libraries(mirelune_core INTERFACE mirelune_app)
