# The source folders, bottom to top, each with its rank: a folder includes only folders of a
# lower rank (folders of the same rank, audio and net, do not include each other). One line a
# folder; the include scan (check_layers.cmake) and the build (layers.cmake) both read it.
set(MIRELUNE_LAYERS
  engine:0
  audio:1
  net:1
  actors:2
  pickups:3
  ui:4
  game:5
  app:6
)
