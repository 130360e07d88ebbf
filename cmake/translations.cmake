# The gettext catalogues po/<code>.po, compiled by msgfmt into the game directory's
# assets/locale/<code>.mo (installed and packaged with the rest of assets/). A new
# po/ file is a new language: it is found here and by the game's language list.
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
file(GLOB MIRELUNE_PO_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/po/*.po")
set(MIRELUNE_MO_FILES "")
foreach(po ${MIRELUNE_PO_FILES})
  get_filename_component(code "${po}" NAME_WE)
  set(mo "${GAME_DIR}/assets/locale/${code}.mo")
  add_custom_command(OUTPUT "${mo}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${GAME_DIR}/assets/locale"
    COMMAND "${MSGFMT_EXECUTABLE}" --check --output-file=${mo} ${po}
    DEPENDS "${po}"
    COMMENT "Compiling the ${code} catalogue"
    VERBATIM)
  list(APPEND MIRELUNE_MO_FILES "${mo}")
endforeach()
add_custom_target(translations ALL DEPENDS ${MIRELUNE_MO_FILES})
