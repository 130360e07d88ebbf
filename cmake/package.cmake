# The Debian package (cpack -G DEB, or scripts/package): the executable in
# /usr/lib/games/mirelune (binaries have no place under /usr/share), assets/ and
# data/ in /usr/share/games/mirelune with links to them beside the executable,
# so the installed tree is the same relocatable game directory as build/game/.
set(MIRELUNE_RELEASE_DATE "2026-12-21")
set(MIRELUNE_RELEASE_DATE_RFC2822 "Mon, 21 Dec 2026 00:00:00 +0000")
# The project has no mail domain yet: .invalid marks the address as a stand-in.
set(MIRELUNE_PACKAGER "Mirelune developers <maintainers@mirelune.invalid>")

target_compile_definitions(mirelune PRIVATE MIRELUNE_VERSION="${PROJECT_VERSION}")

set(PKG_SRC "${CMAKE_SOURCE_DIR}/packaging")
set(PKG_OUT "${CMAKE_BINARY_DIR}/packaging")
configure_file("${PKG_SRC}/mirelune.6.in" "${PKG_OUT}/mirelune.6" @ONLY)
configure_file("${PKG_SRC}/changelog.in" "${PKG_OUT}/changelog" @ONLY)
configure_file("${PKG_SRC}/mirelune.metainfo.xml.in"
  "${PKG_OUT}/invalid.mirelune.mirelune.metainfo.xml" @ONLY)

foreach(doc mirelune.6 changelog)
  add_custom_command(OUTPUT "${PKG_OUT}/${doc}.gz"
    COMMAND gzip -9n -c "${PKG_OUT}/${doc}" > "${PKG_OUT}/${doc}.gz"
    DEPENDS "${PKG_OUT}/${doc}" VERBATIM)
endforeach()
add_custom_target(package_docs ALL DEPENDS "${PKG_OUT}/mirelune.6.gz" "${PKG_OUT}/changelog.gz")

# Relative links, valid once installed (dangling in the build tree).
file(MAKE_DIRECTORY "${PKG_OUT}/links/games")
file(CREATE_LINK "../../../share/games/mirelune/assets" "${PKG_OUT}/links/assets" SYMBOLIC)
file(CREATE_LINK "../../../share/games/mirelune/data" "${PKG_OUT}/links/data" SYMBOLIC)
file(CREATE_LINK "../lib/games/mirelune/mirelune" "${PKG_OUT}/links/games/mirelune" SYMBOLIC)

# Only the package installs component "deb"; `cmake --install` keeps copying build/game/.
set(DEB COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS mirelune RUNTIME DESTINATION lib/games/mirelune ${DEB})
install(FILES "${PKG_OUT}/links/assets" "${PKG_OUT}/links/data" DESTINATION lib/games/mirelune ${DEB})
install(FILES "${PKG_OUT}/links/games/mirelune" DESTINATION games ${DEB})
install(DIRECTORY "${GAME_DIR}/assets" "${GAME_DIR}/data" DESTINATION share/games/mirelune ${DEB}
  PATTERN hicolor EXCLUDE)
foreach(size 32 64 128 256)
  install(FILES "${GAME_DIR}/assets/icon/hicolor/${size}x${size}.png"
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME mirelune.png ${DEB})
endforeach()
install(FILES "${PKG_SRC}/mirelune.desktop" DESTINATION share/applications ${DEB})
install(FILES "${PKG_OUT}/invalid.mirelune.mirelune.metainfo.xml" DESTINATION share/metainfo ${DEB})
install(FILES "${PKG_OUT}/mirelune.6.gz" DESTINATION share/man/man6 ${DEB})
install(FILES "${PKG_SRC}/copyright" "${PKG_OUT}/changelog.gz" DESTINATION share/doc/mirelune ${DEB})
# The game directory has the standard 0755 of a system folder: owned by root, a player cannot
# write there, so the game keeps its settings in the player's home.

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};mirelune;deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGE_NAME mirelune)
set(CPACK_PACKAGE_CONTACT "${MIRELUNE_PACKAGER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down zombie survival shooter, alone or in LAN co-op")
set(CPACK_PACKAGE_DESCRIPTION "Mirelune is a wave-based zombie survival shooter seen from above.
Pick one of three hand-made maps, aim with the mouse and hold off rounds
of zombies that grow larger, tougher and faster. Kills earn points for
weapons and ammunition; bosses leave hearts from which perks are drawn.
Two players can play together over the local network.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
