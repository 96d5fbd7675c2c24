#!/usr/bin/env bash
# lamina live on the command line, driven through stdin as a script or editor would drive it:
# a long seek goes on in slices, checkpoints laid while paused make the next one quick and a
# second session starts with them, a burst of seeks replies to each and ends at the last,
# a seek gives capture's frame byte for byte, a compile error keeps the last good show and the
# time, an edit is swapped in at the same time, a hundred reloads that re-create an effect
# leave resident memory within a small bound, and times past the show's end are refused.
#
#   live_cli_test.sh LAMINA SHOW.toml SHOW_DIR
set -euo pipefail
lamina="$1"
toml_source="$2"
show="$3"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"; [ -n "${LIVE_PID:-}" ] && kill "$LIVE_PID" 2>/dev/null || true' EXIT
toml="$dir/show.toml"
cp "$toml_source" "$toml"

fail() { echo "live cli: $*" >&2; exit 1; }

# Without a data folder beside the script, it asks for --data.
if "$lamina" live "$toml" --headless < /dev/null 2> "$dir/err"; then fail "started without data/"; fi
grep -q -- "--data" "$dir/err" || fail "no hint to use --data: $(cat "$dir/err")"

# A start past the show's end is refused before anything plays.
if "$lamina" live "$toml" --data "$show" --headless --at 5000 < /dev/null 2> "$dir/err"; then fail "started at 5000 s"; fi
grep -q -- "--at 5000 is past the show's end (220 s)" "$dir/err" || fail "--at past the end: $(cat "$dir/err")"

coproc LIVE { "$lamina" live "$toml" --data "$show" --headless --paused 2> "$dir/live.err"; }
ask() {  # sends one command, reads its one reply into $reply
    echo "$1" >&"${LIVE[1]}"
    IFS= read -r -t 300 reply <&"${LIVE[0]}" || fail "no reply to '$1'; stderr: $(tail -5 "$dir/live.err")"
}
expect_ok() { ask "$1"; case "$reply" in ok*) ;; *) fail "'$1' gave '$reply'" ;; esac; }
field() { echo "$reply" | sed -n "s/.*\"$1\":\([^,}]*\).*/\1/p"; }  # from the last reply

# A seek that takes longer than a glance (into the slime scene, from cold) goes on in slices:
# status tells how far it is, and a shot waits for its frame.
expect_ok "seek 100"
ask status
echo "$reply" | grep -q '"seeking":{"to":100,' || fail "a long seek is not reported going on: $reply"
expect_ok "shot $dir/slow.png"
ask status
case "$reply" in *'"time":100,'*'"seeking":null'*) ;; *) fail "the shot did not wait for the seek: $reply" ;; esac
# Left alone while paused, the session lays checkpoints on to the show's end.
for _ in $(seq 1 600); do
    ask status
    case "$reply" in *'"warm":true'*) break ;; esac
    sleep 0.5
done
echo "$reply" | grep -q '"checkpoints":{[^}]*"to":220,[^}]*"warm":true}' || fail "checkpoints not laid to the end: $reply"
# They were saved on reaching the end: a second session on the unchanged show has them at once.
printf 'status\nquit\n' | "$lamina" live "$toml" --data "$show" --headless --paused > "$dir/second" 2> "$dir/second.err"
grep -q '"checkpoints":{[^}]*"to":220,[^}]*"warm":true}' "$dir/second" ||
    fail "a second session did not start with the saved checkpoints: $(cat "$dir/second" "$dir/second.err")"
# From them a seek arrives at once, at the same frame.
expect_ok "seek 30"
expect_ok "seek 100"
ask status
case "$reply" in *'"time":100,'*'"seeking":null'*) ;; *) fail "a seek with checkpoints laid did not arrive at once: $reply" ;; esac
expect_ok "shot $dir/fast.png"
cmp -s "$dir/slow.png" "$dir/fast.png" || fail "the frame at 100 s differs between a slow seek and a quick one"

# Seeks written all at once, as a script or an editor scrubbing sends them: each gets its own
# reply in order (a refused one its error), and the burst ends at the last one's frame.
burst=(150 30 1e30 200 0 70 100)
printf 'seek %s\n' "${burst[@]}" >&"${LIVE[1]}"
for t in "${burst[@]}"; do
    IFS= read -r -t 300 reply <&"${LIVE[0]}" || fail "no reply to 'seek $t' of a burst"
    case "$t:$reply" in 1e30:"error seek: 1e+30 is past the show's end (220 s)") ;; 1e30:*) fail "'seek 1e30' of a burst gave '$reply'" ;;
                        *:ok) ;; *) fail "'seek $t' of a burst gave '$reply'" ;; esac
done
expect_ok "shot $dir/burst.png"
ask status
case "$reply" in *'"time":100,'*'"seeking":null'*) ;; *) fail "a burst of seeks did not end at its last: $reply" ;; esac
cmp -s "$dir/slow.png" "$dir/burst.png" || fail "the frame at 100 s after a burst of seeks differs"

# A seek into the show gives the frame capture draws at that time at 60 fps.
expect_ok "seek 4"
expect_ok "shot $dir/live.png"
"$lamina" capture "$show" --fps 60 --to 4 --png-dir "$dir/capture" --no-progress > /dev/null 2>&1
cmp -s "$dir/capture/frame-000240.png" "$dir/live.png" || fail "the frame at 4 s differs from capture's"
ask status
[ "$(field time)" = "4" ] || fail "status time is not 4: $reply"

# A script that does not compile: the error names the file and line; the show and its time stay.
printf '\nbogus = 1\n' >> "$toml"
ask "reload"
case "$reply" in "error $toml:"*"bogus"*) ;; *) fail "compile error reply: $reply" ;; esac
ask status
[ "$(field time)" = "4" ] || fail "the time moved after a failed reload: $reply"
echo "$reply" | grep -q '"reload":{"ok":false' || fail "status does not report the failed reload: $reply"

# Fixed and edited: one effect's text changes, so it alone is made anew, at the same time.
cp "$toml_source" "$toml"
# (A blank line more or less in a text changes it and nothing else.)
with_blank() { sed -i 's|text = \["Texture=data/title.png"\]|text = ["Texture=data/title.png", ""]|' "$toml"; }
without_blank() { sed -i 's|text = \["Texture=data/title.png", ""\]|text = ["Texture=data/title.png"]|' "$toml"; }
with_blank
expect_ok "reload"
ask status
echo "$reply" | grep -q '"recreated":\["title"\]' || fail "expected only title re-created: $reply"
echo "$reply" | grep -q '"time":4,' || fail "the time moved after a reload: $reply"

# Many reloads, each re-creating that effect (its texture is loaded again): memory stays flat.
for i in $(seq 1 100); do
    if [ $((i % 2)) = 1 ]; then without_blank; else with_blank; fi
    expect_ok "reload"
    if [ "$i" = 10 ]; then ask status; before=$(field rss_kb); fi
done
ask status
after=$(field rss_kb)
echo "live cli: resident memory after 10 reloads ${before} kB, after 100 ${after} kB"
# AddressSanitizer keeps freed memory aside, so in a sanitised build the resident set says
# nothing about leaks; LeakSanitizer checks them there instead.
if [ "${LAMINA_SANITIZED:-0}" != 1 ]; then
  [ $((after - before)) -lt 30000 ] || fail "memory grew by $((after - before)) kB over 90 reloads"
fi

# Bad commands get an error reply and the session goes on; quit ends it.
ask "jump 3"
case "$reply" in "error unknown command 'jump'"*) ;; *) fail "unknown command reply: $reply" ;; esac

# Times are held inside the show (it ends at its last event, 220 s, or 219 s): a time past the
# end is refused with the end named, and the session stays where it was.
expect_ok "seek 2"
while IFS='|' read -r command expected; do
    ask "$command"
    [ "$reply" = "$expected" ] || fail "'$command' gave '$reply', not '$expected'"
done <<'TABLE'
seek 1e30|error seek: 1e+30 is past the show's end (220 s)
seek 220.5|error seek: 220.5 is past the show's end (220 s)
seek -1|error seek: -1 is negative
seek inf|error seek: 'inf' is not a number
loop 10 5000|error loop: end 5000 is past the show's end (220 s)
TABLE
ask status
[ "$(field time)" = "2" ] || fail "a refused seek moved the time: $reply"
expect_ok "quit"
wait "$LIVE_PID" || fail "lamina live exited with an error"
echo "live cli: ok"
