# The source folders, bottom to top, each with its rank: a folder includes only folders of a
# lower rank (folders of the same rank, audio and net, do not include each other). One line a
# folder; the include scan (check_layers.cmake) and the build (layers.cmake) both read it.
set(MIRELUNE_LAYERS
  engine:0
  audio:1
  net:1
  actors:2
  pickups:3
  world:4
  ui:4
  game:5
  app:6
)
# Headers a folder may not include whatever its rank, as resolved from the root, directly or
# through any chain of headers (check_layer_deps.cmake reads the compiler's list): the rules
# (actors, pickups, world) know nothing of the window, the picture, fonts, sound, input devices,
# the wall clock, nor SDL's video, render, audio and events. A header of our own is named from
# the root; any other by the end of its path.
set(MIRELUNE_FORBIDDEN_RULES
  engine/window.h engine/font.h engine/texture_cache.h engine/image_cache.h engine/map_renderer.h
  engine/input.h engine/gamepad.h engine/clock.h audio/sound.h
  SDL2/SDL.h SDL2/SDL_video.h SDL2/SDL_render.h SDL2/SDL_events.h SDL2/SDL_audio.h
  SDL2/SDL_mixer.h SDL2/SDL_ttf.h SDL2/SDL_image.h SDL2/SDL_gamecontroller.h)
set(MIRELUNE_FORBIDDEN_actors ${MIRELUNE_FORBIDDEN_RULES})
set(MIRELUNE_FORBIDDEN_pickups ${MIRELUNE_FORBIDDEN_RULES})
set(MIRELUNE_FORBIDDEN_world ${MIRELUNE_FORBIDDEN_RULES})
# The engine's files the rules link (mirelune_base, layers.cmake) are held to the same list.
set(MIRELUNE_FORBIDDEN_base ${MIRELUNE_FORBIDDEN_RULES})
