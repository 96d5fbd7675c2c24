#!/bin/sh
# scripts/play.sh takes --fullscreen and --help and refuses anything else before it installs
# or builds anything. It runs from a copy whose install step only records that it ran.
#
#   play_script_test.sh PLAY_SH
set -eu
play="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "play script: $*" >&2; exit 1; }
mkdir "$dir/scripts"
cp "$play" "$dir/scripts/play.sh"
cat > "$dir/scripts/install-deps.sh" <<'STUB'
#!/bin/sh
touch "$(dirname "$0")/../went-on"
exit 1
STUB
chmod +x "$dir/scripts/play.sh" "$dir/scripts/install-deps.sh"

# arguments | exit status | goes on to install | what stdout or stderr says
while IFS='|' read -r args status goes says; do
    rm -f "$dir/went-on"
    set +e
    # shellcheck disable=SC2086
    bash "$dir/scripts/play.sh" $args > "$dir/out" 2>&1
    got=$?
    set -e
    [ "$got" -eq "$status" ] || fail "'$args': exit $got, expected $status: $(cat "$dir/out")"
    if [ "$goes" = yes ]; then [ -e "$dir/went-on" ] || fail "'$args' did not go on to install"
    else [ ! -e "$dir/went-on" ] || fail "'$args' went on to install"; fi
    [ -z "$says" ] || grep -qF -- "$says" "$dir/out" || fail "'$args' did not say '$says': $(cat "$dir/out")"
done <<'CASES'
--bogus|2|no|play.sh: unknown argument '--bogus'
fullscreen|2|no|usage: ./scripts/play.sh [--fullscreen]
--fullscreen --verbose|2|no|unknown argument '--verbose'
--help|0|no|usage: ./scripts/play.sh [--fullscreen]
-h|0|no|usage:
--fullscreen|1|yes|
|1|yes|
CASES
echo "play script: ok"
