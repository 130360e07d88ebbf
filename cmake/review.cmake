# Review renderings of the three maps made with Tiled's tmxrasterizer, written outside the game
# directory: build/review/map_<code>.png (and map_<code>_objects.png with the objects drawn).
#   cmake --build build --target review_maps
find_program(TMXRASTERIZER_EXECUTABLE tmxrasterizer)
if(TMXRASTERIZER_EXECUTABLE)
  add_custom_target(review_maps
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/render_maps" "${GAME_DIR}" "${CMAKE_BINARY_DIR}/review"
    COMMENT "Rendering the maps into ${CMAKE_BINARY_DIR}/review"
    VERBATIM)
  add_dependencies(review_maps game_content)
else()
  message(STATUS "tmxrasterizer not found: no review_maps target")
endif()

# Everything to look at in one go: the contact sheet and, where Tiled is installed, the maps.
#   cmake --build build --target review
add_custom_target(review)
if(TARGET assetgen_review)
  add_dependencies(review assetgen_review)
endif()
if(TARGET review_maps)
  add_dependencies(review review_maps)
endif()
