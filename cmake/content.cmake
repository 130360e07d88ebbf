# Builds the content of the game directory: source assets and data copied,
# generated assets written by tools/assetgen, fonts put in place.
add_subdirectory(tools/assetgen)

file(GLOB_RECURSE SOURCE_ASSETS CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/assets/*" "${CMAKE_SOURCE_DIR}/data/*")

set(CONTENT_STAMP "${CMAKE_BINARY_DIR}/content_copy.stamp")
add_custom_command(OUTPUT "${CONTENT_STAMP}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/assets" "${GAME_DIR}/assets"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/data" "${GAME_DIR}/data"
  COMMAND ${CMAKE_COMMAND} -E touch "${CONTENT_STAMP}"
  DEPENDS ${SOURCE_ASSETS}
  COMMENT "Copying source assets and data into the game directory")

set(FONT_STAMP "${CMAKE_BINARY_DIR}/fonts.stamp")
add_custom_command(OUTPUT "${FONT_STAMP}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${GAME_DIR}/assets/font"
  COMMAND ${CMAKE_COMMAND} -E copy "${MIRELUNE_RUBIK_DIR}/Rubik_400Regular.ttf" "${GAME_DIR}/assets/font/rubik.ttf"
  COMMAND ${CMAKE_COMMAND} -E copy "${MIRELUNE_RUBIK_DIR}/OFL.txt" "${GAME_DIR}/assets/font/rubik-OFL.txt"
  COMMAND ${CMAKE_COMMAND} -E copy "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" "${GAME_DIR}/assets/font/default.ttf"
  COMMAND ${CMAKE_COMMAND} -E copy "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" "${GAME_DIR}/assets/font/mono.ttf"
  COMMAND ${CMAKE_COMMAND} -E touch "${FONT_STAMP}"
  DEPENDS "${MIRELUNE_RUBIK_DIR}/Rubik_400Regular.ttf" "${MIRELUNE_RUBIK_DIR}/OFL.txt"
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
  COMMENT "Putting the fonts into the game directory")

add_custom_target(game_content ALL DEPENDS "${CONTENT_STAMP}" "${FONT_STAMP}" assetgen_run)
