#!/bin/sh
# Runs a command beside its own Secret Service: a private D-Bus session and an unlocked keyring in a temporary
# HOME, so that tests never touch (or need) the keyring of the person running them. Exit code: the command's.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp" XDG_DATA_HOME="$tmp/share" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ABLAVO_SCHLUESSELBUND=1
dbus-run-session -- sh -c '
echo x | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || { echo "gnome-keyring-daemon fehlt" >&2; exit 1; }
exec "$@"' sh "$@"
