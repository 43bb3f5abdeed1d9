#!/usr/bin/env bash
# Runs a command in a world of its own: its own home, PATH and environment, a private sound
# server, display and credential store, all stopped when the command ends. Nothing of the
# machine's own (AI tools, keys, journals) can be found from inside.
#   outils/isoler.sh COMMAND...
# The variables named in ISOLER_GARDER (space-separated) are passed through.
set -euo pipefail

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
monde=$(mktemp -d -t tavelune-monde.XXXXXX)
pid_ecran=""
pid_bus=""

finir() {
	"$racine/outils/serveur-son.sh" stop "$monde/son" >/dev/null 2>&1 || true
	[ -n "$pid_ecran" ] && kill "$pid_ecran" 2>/dev/null || true
	[ -n "$pid_bus" ] && kill "$pid_bus" 2>/dev/null || true
	rm -rf "$monde"
}
trap finir EXIT

mkdir -p "$monde"/{home,run,donnees,config,cache,tmp}
chmod 700 "$monde/run"

eval "$("$racine/outils/serveur-son.sh" start "$monde/son")"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$monde/ecran" >"$monde/xvfb.log" 2>&1 &
pid_ecran=$!
for _ in $(seq 100); do
	[ -s "$monde/ecran" ] && break
	sleep 0.05
done
[ -s "$monde/ecran" ] || {
	echo "L'écran virtuel (Xvfb) n'a pas démarré : voir $monde/xvfb.log" >&2
	exit 1
}

# A private session bus, for the credential store.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
	3>"$monde/bus" 4>"$monde/bus.pid" 2>/dev/null
pid_bus=$(cat "$monde/bus.pid")

variables=(
	HOME="$monde/home"
	PATH="$racine/.venv/bin:/usr/bin:/bin"
	LANG=C.UTF-8
	TMPDIR="$monde/tmp"
	XDG_RUNTIME_DIR="$monde/run"
	XDG_DATA_HOME="$monde/home/.local/share"
	XDG_CONFIG_HOME="$monde/config"
	XDG_CACHE_HOME="$monde/cache"
	TAVELUNE_DONNEES="$monde/donnees"
	DISPLAY=":$(cat "$monde/ecran")"
	PULSE_SERVER="$PULSE_SERVER"
	PULSE_RUNTIME_PATH="$PULSE_RUNTIME_PATH"
	PULSE_CLIENTCONFIG="$PULSE_CLIENTCONFIG"
	PULSE_COOKIE="$PULSE_COOKIE"
	SON_DE_TEST_PID="$SON_DE_TEST_PID"
	DBUS_SESSION_BUS_ADDRESS="$(cat "$monde/bus")"
	TAVELUNE_RACINE="$racine"
	# The inference runtime leaves a device identifier and telemetry files behind without it.
	ORT_DISABLE_TELEMETRY=1
)
for nom in ${ISOLER_GARDER:-}; do
	[ -n "${!nom+x}" ] && variables+=("$nom=${!nom}")
done

# One line on standard input creates and unlocks an empty keyring on the private bus.
echo | env -i "${variables[@]}" gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
env -i "${variables[@]}" "$@"
