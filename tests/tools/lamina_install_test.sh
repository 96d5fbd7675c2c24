#!/bin/sh
# `cmake --install` into a fresh prefix gives the shipped layout, and `lamina play` finds the
# show and the players from wherever lamina runs: installed, in the build tree, or in a prefix
# whose players are stand-ins that record where and how they were started.
set -eu
build="$1"
lamina_built="$2"
work=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$work/cache"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
for file in bin/lamina bin/demo_windowed bin/demo_fullscreen; do
  [ -x "$prefix/$file" ] || fail "not installed as a program: $file"
done
for file in share/lamina/show/demo.demo share/lamina/show/data/load.ogg share/lamina/show/data/loading.png \
            share/man/man1/lamina.1.gz share/man/man6/demo_windowed.6.gz share/man/man6/demo_fullscreen.6.gz \
            share/doc/lamina/README.md; do
  [ -s "$prefix/$file" ] || fail "missing or empty: $file"
done
[ ! -e "$prefix/share/lamina/show/data/.generated" ] || fail "the build's stamp file was installed"

# Runs lamina with the given arguments from an unrelated folder without a display; keeps its
# exit status in $status and its stderr in $work/err.
mkdir -p "$work/elsewhere" "$work/empty"
run() {
  status=0
  (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$@" > "$work/out" 2> "$work/err") || status=$?
}
expect_one_line() {  # STATUS-WANTED TEXT
  [ "$status" -eq "$1" ] || { cat "$work/err" >&2; fail "exit status $status, expected $1"; }
  [ "$(wc -l < "$work/err")" -eq 1 ] || { cat "$work/err" >&2; fail "expected one line on stderr"; }
  grep -qF -- "$2" "$work/err" || { cat "$work/err" >&2; fail "stderr lacks: $2"; }
}

show=$(cd "$prefix/share/lamina/show" && pwd -P)
# The advice names lamina as the shell would run it: by its whole path unless the search
# path finds that same file as `lamina`; and it works as given (here on a short range).
run "$prefix/bin/lamina" play
expect_one_line 1 "lamina play: no display to open the player's window on; to render the show to a video instead: $prefix/bin/lamina capture $show -o show.mp4"
advice=$(sed 's/^.*instead: //' "$work/err")
(cd "$work/elsewhere" && eval "$advice --to 0.5 --fps 2 --no-progress" > /dev/null 2>&1) || fail "the advice failed: $advice"
[ -s "$work/elsewhere/show.mp4" ] || fail "the advice wrote no show.mp4: $advice"
rm "$work/elsewhere/show.mp4"
run env PATH="$prefix/bin:$PATH" lamina play --fullscreen
expect_one_line 1 "no display to open the player's window on; to render the show to a video instead: lamina capture $show -o show.mp4"
mkdir "$work/other-bin" && printf '#!/bin/sh\n' > "$work/other-bin/lamina" && chmod +x "$work/other-bin/lamina"
run env PATH="$work/other-bin:$prefix/bin:$PATH" "$prefix/bin/lamina" play
expect_one_line 1 "no display to open the player's window on; to render the show to a video instead: $prefix/bin/lamina capture $show -o show.mp4"
run "$prefix/bin/lamina" play "$work/empty"
expect_one_line 1 "lamina play: $work/empty holds no demo.demo"
run "$prefix/bin/lamina" play "$work/no such folder"
expect_one_line 1 "holds no demo.demo"
run "$prefix/bin/lamina" play "$work/empty" "$work/empty"
[ "$status" -eq 2 ] || fail "two folders: exit status $status, expected 2"

# In the build tree, the build's own show.
built_show=$(cd "$build/show" && pwd -P)
run "$lamina_built" play
expect_one_line 1 "no display to open the player's window on; to render the show to a video instead: $(readlink -f "$lamina_built") capture $built_show -o show.mp4"

# A prefix whose players are stand-ins: each writes its working directory and arguments and
# exits with its own status, which lamina play passes on.
fake="$work/fake"
mkdir -p "$fake/bin" "$fake/share/lamina/show" "$work/elsewhere/my show"
cp "$prefix/bin/lamina" "$fake/bin/lamina"
: > "$fake/share/lamina/show/demo.demo"
: > "$work/elsewhere/my show/demo.demo"
for player in demo_windowed:3 demo_fullscreen:4; do
  name=${player%:*}
  printf '#!/bin/sh\necho "%s $(pwd -P) $#" > "%s/started"\nexit %s\n' \
    "$name" "$work" "${player#*:}" > "$fake/bin/$name"
  chmod +x "$fake/bin/$name"
done
fake_show=$(cd "$fake/share/lamina/show" && pwd -P)
my_show=$(cd "$work/elsewhere/my show" && pwd -P)
# play_fake STATUS-WANTED STARTED-WANTED DISPLAY-VARIABLE [ARGS...]
play_fake() {
  want=$1; started=$2; variable=$3; shift 3
  rm -f "$work/started"
  status=0
  (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$variable=fake" "$fake/bin/lamina" play "$@") ||
    status=$?
  [ "$status" -eq "$want" ] || fail "play $*: exit status $status, expected $want"
  [ "$(cat "$work/started")" = "$started" ] ||
    fail "play $*: started '$(cat "$work/started")', expected '$started'"
}
play_fake 3 "demo_windowed $fake_show 0" DISPLAY
play_fake 4 "demo_fullscreen $fake_show 0" WAYLAND_DISPLAY --fullscreen
play_fake 3 "demo_windowed $my_show 0" DISPLAY "my show"
echo "lamina install: ok"
