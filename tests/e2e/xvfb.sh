# Sourced by the end-to-end scripts: start_xvfb WxH starts a private virtual X
# server on a display number Xvfb picks itself (so parallel tests never share
# one), exports DISPLAY and sets xpid. Exits 77 (skip) when none can start.
start_xvfb() {
  local fdfile
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  xpid=$!
  # A loaded CI machine can take seconds to start a server: wait up to 20 s before skipping.
  for _ in $(seq 400); do [ -s "$fdfile" ] && break; kill -0 "$xpid" 2>/dev/null || break; sleep 0.05; done
  local num
  num="$(tr -dc '0-9' <"$fdfile")"
  rm -f "$fdfile"
  [ -n "$num" ] || { echo "SKIP: no X server could be started"; exit 77; }
  export DISPLAY=":$num"
  for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "SKIP: the X server on $DISPLAY does not answer"
  exit 77
}

# What a failing script prints about a game that shows no window: the process
# state and every window the X server knows with its title and owner.
diagnose_windows() {  # pid...
  local p w
  for p in "$@"; do
    [ -n "$p" ] && ps -o pid=,stat=,etime=,time=,args= -p "$p" 2>/dev/null | sed 's/^/process: /' \
      || echo "process: $p is gone"
  done
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null; xdotool search --name '' 2>/dev/null); do
    echo "window $w: '$(xdotool getwindowname "$w" 2>/dev/null)' pid $(xdotool getwindowpid "$w" 2>/dev/null)"
  done | sort -u | head -20
}

# A bounded wait for a condition on the game, in place of one look after a fixed sleep:
# runs the command until it succeeds, at most the given seconds.
within() {  # seconds command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# Whether a screenshot is not one flat colour (a window that draws nothing, or has not yet).
not_blank() {  # png
  local sd
  sd=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:) || return 1
  awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }'
}

# Finds a game's window by its pid and title, moves it to (x, y) and waits until it stands
# there, then prints it. Under load, the window first found as a game starts can be gone by
# the time it is moved (xdotool's BadWindow), and the game's real window stays where it was.
place_window() {  # pid title-regex x y
  local w pos
  for _ in $(seq 100); do
    for w in $(xdotool search --all --pid "$1" --name "$2" 2>/dev/null); do
      xdotool windowmove "$w" "$3" "$4" 2>/dev/null || continue
      pos=$(xdotool getwindowgeometry "$w" 2>/dev/null |
        sed -n 's/.*Position: \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\).*/\1 \2/p')
      [ "$pos" = "$3 $4" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
