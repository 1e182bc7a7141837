#!/usr/bin/env bash
# The "Shared log…" dialog in two real windows under Xvfb, with a PostgreSQL server the script starts
# for itself (initdb and pg_ctl as nobody, on a Unix socket in a temporary folder). Refused joins (a
# password in the URL, no server there, a database without a shared log) say why and the position
# logs on; a join is kept in mivra.ini and joins again at the next start; the two positions work one
# contest on 144 with one serial count and one DUPE check, each grid showing the other's contacts
# with their position; Leave stops sharing and the position logs on by itself. Checked with sqlite3,
# mivra.ini and screenshots (kept in the folder given as the second argument).
set -euo pipefail
source "$(dirname "$0")/xvfb_support.sh"
program=$(realpath "$1")
shots=$(realpath "${2:-.}")
work=$(mktemp -d /tmp/mivra-share-dialog-XXXXXX)
source "$(dirname "$0")/pg_server.sh"
mkdir -p "$work/a/data" "$work/b/data"
"$program" share-init "$url" | grep -q 'ready' || fail "share-init"
as_server "$bin/createdb" -h "$work/pg" -U mivra empty
# A position name with a control character is refused on the command line, before any window.
"$program" --data-dir "$work/x" --share "$url" --position "$(printf '43\t2')" 2>"$work/position.err" \
  && fail "a position name with a tab was taken"
grep -q "control characters" "$work/position.err" || fail "the refusal: $(cat "$work/position.err")"

# Both positions work one contest on 144, started an hour ago.
for folder in a b; do
  printf '[contest]\r\nname=Field Day\r\nstart=%s\r\nend=%s\r\nband=144\r\n' \
    "$(date -u -d '-1 hour' +%Y-%m-%dT%H:%M)" "$(date -u -d '+1 day' +%Y-%m-%dT%H:%M)" > "$work/$folder/data/mivra.ini"
done

start_position() { # folder [options]: sets started_window and started_pid
  local folder=$1; shift
  cd "$work/$folder"
  write_station_settings Quovan.txt
  "$program" --data-dir "$work/$folder/data" "$@" 2>>stderr.txt &
  started_pid=$!
  pids+=($started_pid)
  # A main window that is not the other position's (whose window is known).
  local id=
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name '^MivraQ' 2>/dev/null | grep -vxF -e "${window_a:-x}" -e "${window_b:-x}" \
           | head -1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window for $folder: $(cat stderr.txt)"
  started_window=$id
}
q() { sqlite3 -cmd ".timeout 3000" -separator ' ' "file:$work/$1/data/backup.sqlite?mode=ro" "$2"; } # never makes a log
rows_at() { q "$1" "SELECT Callsign, rsts, ifnull(Position, '-') FROM logtab ORDER BY Callsign" | tr '\n' ','; }
await_rows() { # folder expected
  for _ in $(seq 1 100); do [ "$(rows_at "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "position $1 holds: $(rows_at "$1") (wanted $2)"
}
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
typed() { xdotool type --delay 40 "$1"; sleep 0.2; }
# Raises a window over the other position's (no window manager does) and gives it the focus.
front() { xdotool windowraise "$1"; sleep 0.2; focus_window "$1"; }
new_contact() { # window callsign
  front "$1"
  click_control "$1" main addnew
  sleep 0.4
  typed "$2"; keys Return
}
# Enter from the locator through the reports: in a contest Enter in the received report saves.
to_save() { typed "$1"; keys Return Return Return; }
window_shot() { # window file
  local X Y WIDTH HEIGHT SCREEN
  front "$1"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}
# The DUPE mark of a window, in red pixels.
dupe_red() { # window
  local X Y WIDTH HEIGHT SCREEN r
  eval "$(xdotool getwindowgeometry --shell "$1")"
  r=($(place main dupe))
  import -window root -crop "${r[2]}x${r[3]}+$((X + r[0]))+$((Y + r[1]))" +repage "$work/dupe.png"
  convert "$work/dupe.png" -fx '(r>0.55 && g<0.35 && b<0.35) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}
# The warning of another position on the contest's band, in yellow pixels of the grid's caption bar.
band_warning() { # window
  local X Y WIDTH HEIGHT SCREEN r
  eval "$(xdotool getwindowgeometry --shell "$1")"
  r=($(place main DataGrid1))
  import -window root -crop "$((r[2] / 2))x14+$((X + r[0]))+$((Y + r[1]))" +repage "$work/caption.png"
  convert "$work/caption.png" -fx '(r>0.8 && g>0.7 && b<0.5) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}
# Opens "Shared log…" from the settings window of a main window; sets dialog.
open_dialog() { # window
  front "$1"
  click_control "$1" main Initials
  local settings
  settings=$(wait_window '^Initial$')
  [ -n "$settings" ] || fail "no settings window"
  focus_window "$settings"
  keys alt+h
  dialog=$(wait_window '^Shared log$')
  [ -n "$dialog" ] || fail "no Shared log dialog"
  focus_window "$dialog"
}
# Types a URL and a position into the open dialog and presses Join.
join() { # url position
  focus_window "$dialog"
  keys alt+s ctrl+a; typed "$1"
  keys alt+p ctrl+a; typed "$2"
  [ -n "${3:-}" ] && window_shot "$dialog" "$3"
  keys alt+j
}
refused() { # text expected in the box
  local box
  box=$(wait_box)
  [ -n "$box" ] || fail "no message for a refused join ($1)"
  [[ "$(box_text "$box")" == *"$1"* ]] || fail "the message: $(box_text "$box") (wanted $1)"
  close_box "$box" || fail "the message stays"
}
closed() { for _ in $(seq 1 100); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
           fail "$1 stays open"; }

load_places "$program"
start_position a
window_a=$started_window
pid_a=$started_pid

# Refused joins: each says why, nothing is kept, and the position logs on.
open_dialog "$window_a"
join "postgresql://mivra:hilltop@localhost/postgres" 144A
refused ".pgpass"
join "postgresql:///postgres?host=$work/nowhere&user=mivra" 144A
refused "cannot be reached"
join "postgresql:///empty?host=$work/pg&user=mivra" 144A
refused "share-init"
# A web server where the URL points: not PostgreSQL.
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
join "postgresql://127.0.0.1:$port/log?user=mivra&connect_timeout=3" 144A
refused "no PostgreSQL server"
! grep -q '^\[share\]' "$work/a/data/mivra.ini" || fail "a refused join was kept: $(cat "$work/a/data/mivra.ini")"
focus_window "$dialog"
keys Escape
closed '^Shared log$'
new_contact "$window_a" ok1loc; to_save jn79fx
await_rows a "OK1LOC 59001 -,"

# The join: the dialog closes, mivra.ini keeps it without any password, the local contact goes out.
open_dialog "$window_a"
join "$url" 144A "$shots/share_dialog.png"
closed '^Shared log$'
grep -q "^url=\"\?postgresql:///postgres?host=$work/pg&user=mivra" "$work/a/data/mivra.ini" \
  || fail "mivra.ini: $(cat "$work/a/data/mivra.ini")"
grep -q '^position=144A' "$work/a/data/mivra.ini" || fail "mivra.ini: $(cat "$work/a/data/mivra.ini")"

start_position b --share "$url" --position 144B
window_b=$started_window
await_rows b "OK1LOC 59001 -,"

# One contest on two positions: serials count on from each other's, the DUPE is the other's too.
new_contact "$window_a" dl1abc; to_save jo31mm
await_rows b "DL1ABC 59002 144A,OK1LOC 59001 -,"
sleep 0.5 # the window reloads what came in
new_contact "$window_b" dl1abc/p
for _ in $(seq 1 30); do [ "$(dupe_red "$window_b")" -gt 20 ] && break; sleep 0.2; done
[ "$(dupe_red "$window_b")" -gt 20 ] || fail "no DUPE at 144B for a station worked at 144A"
to_save jo31mm
new_contact "$window_b" ok1kir; to_save jo70fd
want="DL1ABC 59002 144A,DL1ABC/P 59003 144B,OK1KIR 59004 144B,OK1LOC 59001 -,"
await_rows a "$want"
await_rows b "$want"
new_contact "$window_a" sp6xyz; to_save jo81ab
want="DL1ABC 59002 144A,DL1ABC/P 59003 144B,OK1KIR 59004 144B,OK1LOC 59001 -,SP6XYZ 59005 144A,"
await_rows b "$want"
sleep 1.5 # the windows reload and score what came in
for w in "$window_a" "$window_b"; do
  [ "$(band_warning "$w")" -gt 30 ] || fail "no warning of the other position on 144"
done
window_shot "$window_a" "$work/a.png"
window_shot "$window_b" "$work/b.png"
convert "$work/a.png" "$work/b.png" +append "$shots/share_dialog_two_positions.png"

# The grid shows the position beside the band.
band=($(place grid 1.Band))
position=($(place grid 1.Position))
[ "${position[0]}" -ge $((band[0] + band[2])) ] && [ "${position[0]}" -le $((band[0] + band[2] + 2)) ] \
  || fail "the Position column is not beside Band: ${band[*]} / ${position[*]}"

# The next start joins again from mivra.ini.
kill -TERM "$pid_a"; timeout 10 tail --pid="$pid_a" -f /dev/null || fail "144A did not end"
window_a=
start_position a
window_a=$started_window
new_contact "$window_b" ok2zzz; to_save jn89aa
await_rows a "DL1ABC 59002 144A,DL1ABC/P 59003 144B,OK1KIR 59004 144B,OK1LOC 59001 -,OK2ZZZ 59006 144B,SP6XYZ 59005 144A,"

# Leave: not kept any more, and what is logged now stays here, unmarked, and the local log whole.
open_dialog "$window_a"
window_shot "$dialog" "$shots/share_dialog_joined.png"
keys alt+l
closed '^Shared log$'
! grep -q '^\[share\]' "$work/a/data/mivra.ini" || fail "left but kept: $(cat "$work/a/data/mivra.ini")"
new_contact "$window_a" ok3new; to_save jo60aa
await_rows a "DL1ABC 59002 144A,DL1ABC/P 59003 144B,OK1KIR 59004 144B,OK1LOC 59001 -,OK2ZZZ 59006 144B,OK3NEW 59007 -,SP6XYZ 59005 144A,"
sleep 2
[ "$(q b "SELECT count(*) FROM logtab WHERE Callsign = 'OK3NEW'")" = 0 ] || fail "a contact logged after Leave was shared"
window_shot "$window_a" "$shots/share_left.png"
[ "$(band_warning "$window_a")" -eq 0 ] || fail "a warning of other positions after Leave"
echo "share_dialog: ok"
