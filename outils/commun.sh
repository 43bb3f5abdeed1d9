# The set-up that ./lancer, ./tester and ./mesurer share. Sourced, not run.
# Each step checks first and does its work only when something is missing or has changed.

racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
venv="$racine/.venv"
export CCACHE_DIR=${CCACHE_DIR:-$racine/build/ccache}

# What the build, the application and the tests need from the system.
PAQUETS_DEBIAN=(
	build-essential cmake ninja-build ccache pkg-config
	libpcre2-dev libutf8proc-dev nlohmann-json3-dev libfmt-dev
	libportaudio2 libpulse0 libasound2-plugins pulseaudio pulseaudio-utils
	libgirepository1.0-dev libcairo2-dev gir1.2-gtk-3.0 gir1.2-webkit2-4.1 xdg-utils
	gnome-keyring dbus
	xvfb xauth espeak-ng sox chromium
	asterisk-core-sounds-fr-wav asterisk-core-sounds-fr
)
PAQUETS_DEVELOPPEMENT=(clang-format shfmt)

dire() { printf '%s\n' "$*" >&2; }

paquets_systeme() {
	local manquants=() paquet
	for paquet in "$@"; do
		dpkg-query -W -f='${Status}' "$paquet" 2>/dev/null | grep -q 'ok installed' ||
			manquants+=("$paquet")
	done
	[ ${#manquants[@]} -eq 0 ] && return 0
	local installer=()
	if [ "$(id -u)" -eq 0 ]; then
		installer=()
	elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
		installer=(sudo)
	else
		dire "Il manque des paquets système : ${manquants[*]}"
		dire "Installe-les avec : sudo apt-get install --no-install-recommends ${manquants[*]}"
		exit 1
	fi
	dire "Installation des paquets système : ${manquants[*]}"
	"${installer[@]}" apt-get update -qq >&2
	DEBIAN_FRONTEND=noninteractive "${installer[@]}" apt-get install -y -qq \
		--no-install-recommends "${manquants[@]}" >&2
}

trouver_python() {
	local candidat
	for candidat in "$(command -v python3.13 2>/dev/null)" \
		"$(pyenv root 2>/dev/null)"/versions/3.13*/bin/python3.13 \
		"$HOME"/.pyenv/versions/3.13*/bin/python3.13; do
		[ -x "$candidat" ] || continue
		if "$candidat" -c 'import sys, sysconfig; sys.exit(not (sys.version_info[:2] == (3, 13) and sysconfig.get_config_var("INCLUDEPY")))' 2>/dev/null &&
			[ -f "$("$candidat" -c 'import sysconfig; print(sysconfig.get_config_var("INCLUDEPY"))')/Python.h" ]; then
			echo "$candidat"
			return 0
		fi
	done
	dire "Tavelune a besoin de CPython 3.13 avec ses en-têtes de développement."
	dire "Installe-le, par exemple avec pyenv : pyenv install 3.13 (ou le paquet python3.13-dev de ta distribution),"
	dire "puis relance cette commande."
	exit 1
}

# The environment in .venv, rebuilt when the requirements change.
environnement() {
	local empreinte
	empreinte=$(cat "$racine/requirements.txt" "$racine/requirements-dev.txt" | sha1sum | cut -c1-40)
	if [ -x "$venv/bin/python" ] && [ "$(cat "$venv/.empreinte" 2>/dev/null)" = "$empreinte" ]; then
		return 0
	fi
	local python
	python=$(trouver_python)
	if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 13))'; then
		rm -rf "$venv"
		"$python" -m venv "$venv"
	fi
	dire "Installation des paquets Python…"
	"$venv/bin/pip" install -q -r "$racine/requirements-dev.txt" >&2
	echo "$empreinte" >"$venv/.empreinte"
	rm -f "$venv/.installe"
}

# The modules, installed in the environment as an editable build: an import rebuilds what
# changed. Development builds turn warnings into errors.
construire() {
	if [ -f "$venv/.installe" ]; then
		return 0
	fi
	dire "Construction des modules…"
	"$venv/bin/pip" install -q --no-build-isolation --no-deps -e "$racine" \
		-Ceditable.rebuild=true -Cbuild-dir=build/editable \
		-Ceditable.verbose=false -Ccmake.define.TAVELUNE_DEVELOPPEMENT=ON >&2
	touch "$venv/.installe"
}

preparer() {
	paquets_systeme "${PAQUETS_DEBIAN[@]}" "$@"
	environnement
	construire
}

# Rebuilds what changed now, outside the tests' world, where the compiler cache lives.
# Then the modules load straight from the build's install folder, so that a process started
# with a PATH of its own (a test's) does not try to rebuild them.
actualiser() {
	"$venv/bin/python" -c 'import analyse' >&2 || {
		dire "La construction des modules a échoué (voir ci-dessus)."
		exit 1
	}
	export SKBUILD_EDITABLE_SKIP="$racine/build/editable"
	export PYTHONPATH="$racine/build/editable/install/platlib"
}

# The speech and sentence models, built from their publishers' weights into a folder outside
# the clone: small and the sentence model for the application, tiny for the tests. The
# libraries then load them from there by name, without the network.
modeles() {
	TAVELUNE_MODELES=$(realpath -m "${TAVELUNE_MODELES:-$HOME/.cache/tavelune/modeles}")
	env -u HF_HUB_OFFLINE "$venv/bin/python" "$racine/outils/modeles.py" "$TAVELUNE_MODELES" \
		small embeddings tiny whisper-base-onnx || exit 1
	export TAVELUNE_MODELES HF_HUB_CACHE="$TAVELUNE_MODELES" FASTEMBED_CACHE_PATH="$TAVELUNE_MODELES"
	export HF_HUB_OFFLINE=1
}

# The recogniser that this start of the application will ask for (its settings, its command
# line), built or fetched now, with its progress; or said, before the window opens, to be out of
# reach. Needs `modeles` and TAVELUNE_DONNEES first.
# A refusal told here is not told again by the application (TAVELUNE_DEJA_DIT).
modele_du_lancement() {
	local dit
	dit=$(env -u HF_HUB_OFFLINE "$venv/bin/python" "$racine/outils/modeles.py" "$TAVELUNE_MODELES" \
		--lancement "$@") || exit 1
	if [ -n "$dit" ]; then export TAVELUNE_DEJA_DIT=$dit; fi
}
