#!/bin/sh
# A private PulseAudio server for the tests. It touches no other server.
#   serveur-son.sh start DIR   start it, print the variables to export (eval "$(serveur-son.sh start DIR)")
#   serveur-son.sh env DIR     print the variables again
#   serveur-son.sh stop DIR    stop it (by the PIDs it recorded)
# Devices: sink "haut_parleur" (default output; its monitor is the loopback),
#          sink "alim_micro" (play a file into it to feed the microphone),
#          source "micro" (default input, remapped from alim_micro.monitor).
# SON_KEEPALIVE=0 disables the two 10 ms recorders that keep the null sinks
# rendering in small blocks (without them a new recorder may wait up to 2 s
# for its first samples).
set -eu
cmd=${1:?start|stop|env}
dir=${2:?DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
run=$dir/run

print_env() {
	cat <<EOF
export PULSE_SERVER=unix:$run/native
export PULSE_RUNTIME_PATH=$run
export PULSE_CLIENTCONFIG=$dir/client.conf
export PULSE_COOKIE=$dir/home/cookie
export SON_DE_TEST_PID=$(cat "$dir/pulse.pid")
EOF
}

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

case $cmd in
start)
	if alive "$dir/pulse.pid"; then
		echo "already running: PID $(cat "$dir/pulse.pid")" >&2
		exit 1
	fi
	mkdir -p "$run" "$dir/home"
	chmod 700 "$run" "$dir/home"
	rm -f "$run/native" "$run/pid"
	cat >"$dir/son.pa" <<EOF
.fail
load-module module-native-protocol-unix auth-anonymous=1 socket=$run/native
load-module module-null-sink sink_name=haut_parleur rate=48000 channels=2 sink_properties=device.description=HautParleur
load-module module-null-sink sink_name=alim_micro rate=48000 channels=1 sink_properties=device.description=AlimMicro
load-module module-remap-source master=alim_micro.monitor source_name=micro source_properties=device.description=MicroFictif
set-default-sink haut_parleur
set-default-source micro
EOF
	printf 'autospawn = no\n' >"$dir/client.conf"
	# As root this only warns "not intended to be run as root"; --system is not needed.
	env HOME="$dir/home" XDG_RUNTIME_DIR="$run" PULSE_RUNTIME_PATH="$run" \
		pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
		--high-priority=no --realtime=no --log-target=file:"$dir/pulse.log" \
		-n -F "$dir/son.pa" </dev/null >/dev/null 2>&1 &
	echo $! >"$dir/pulse.pid"
	i=0
	until PULSE_SERVER=unix:$run/native PULSE_CLIENTCONFIG=$dir/client.conf pactl info >/dev/null 2>&1; do
		i=$((i + 1))
		if [ $i -gt 100 ] || ! alive "$dir/pulse.pid"; then
			echo "pulseaudio did not start; see $dir/pulse.log" >&2
			exit 1
		fi
		sleep 0.05
	done
	: >"$dir/keepalive.pids"
	if [ "${SON_KEEPALIVE:-1}" = 1 ]; then
		for src in haut_parleur.monitor alim_micro.monitor; do
			PULSE_SERVER=unix:$run/native PULSE_CLIENTCONFIG=$dir/client.conf \
				parecord --raw --latency-msec=10 --client-name=son-de-test-keepalive \
				-d "$src" /dev/null </dev/null >/dev/null 2>&1 &
			echo $! >>"$dir/keepalive.pids"
		done
	fi
	print_env
	;;
env) print_env ;;
stop)
	if [ -f "$dir/keepalive.pids" ]; then
		while read -r p; do kill "$p" 2>/dev/null || true; done <"$dir/keepalive.pids"
		rm -f "$dir/keepalive.pids"
	fi
	if alive "$dir/pulse.pid"; then
		p=$(cat "$dir/pulse.pid")
		kill "$p"
		i=0
		while kill -0 "$p" 2>/dev/null && [ $i -lt 50 ]; do
			sleep 0.1
			i=$((i + 1))
		done
		kill -0 "$p" 2>/dev/null && kill -9 "$p"
	fi
	rm -f "$dir/pulse.pid"
	;;
*)
	echo "usage: $0 start|stop|env DIR" >&2
	exit 2
	;;
esac
