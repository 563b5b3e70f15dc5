#!/usr/bin/env bash
# Runs the CIM host with the provider the way the main job (scripts/build-and-run.sh) does: the
# release build's provider and host, the card library on the simulated card, and a configuration
# whose data directory survives between calls, so that what one call stores (pool names,
# settings, jobs) the next one finds. The simulated card and the integrated-RAID library keep
# their state there too (simcard-state.json, veltolibtj-state.txt): a volume one call creates, or
# an image it flashes, the next call finds on the card.
#   scripts/cimhost.sh COMMAND ARGS...     e.g. scripts/cimhost.sh ei root/qvk:QVK_StoragePool
#   scripts/cimhost.sh --help              the host's commands
# Settings (environment):
#   QVK_RUN_DIR   the directory holding the configuration, the libraries and the data
#                 (default build/cimhost-run; remove it to start afresh)
#   QVK_BUILD_DIR the build tree (default build/release, which the main job builds)
#   DROVLIB_TOPOLOGY  a topology file of the simulated card instead of its built-in one (that
#                 file names its own state file, if any: "stateFile")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QVK_BUILD_DIR:-$root/build/release}
run=${QVK_RUN_DIR:-$root/build/cimhost-run}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac
case "$run" in /*) ;; *) run=$PWD/$run ;; esac

host=$build/standins/cimhost/cimhost
provider=$build/cim/adap/cmpi/libveltoint13cmpi.so
for file in "$host" "$provider" "$build/cardlib/libveltolib.so" "$build/standins/drovlib/libdrovlib.so" \
            "$build/standins/veltolibtj/libveltolibtj.so"; do
  if [ ! -f "$file" ]; then
    echo "scripts/cimhost.sh: $file is missing: build it first with scripts/build-and-run.sh" >&2
    exit 1
  fi
done

mkdir -p "$run/conf" "$run/data" "$run/lib"
# The card library and the simulated card it loads in simulation mode, side by side, and the
# integrated-RAID library stand-in; copied again when the build is newer.
cp -u "$build/cardlib/libveltolib.so" "$build/standins/drovlib/libdrovlib.so" \
      "$build/standins/veltolibtj/libveltolibtj.so" "$run/lib/"
# The message catalogue the provider reads its user-visible texts from (the event log's caption).
cp -u "$root/data/resource_default.properties" "$run/data/"
# The card library runs at its default debug level (no log): a debug level writes a line per
# firmware request, tens of thousands for the start-up of a full controller.
printf 'SIMULATION=1\n' > "$run/lib/vexkitconf.ini"
printf 'DATA_DIR=%s\nLIBRARY_DIR=%s\n' "$run/data" "$run/lib" > "$run/conf/morvath.conf"
echo "$run/conf" > "$run/QVK_CONF"
# The simulated card's built-in topology with a state file in the data directory, and the
# integrated-RAID library's state file beside it.
if [ -z "${DROVLIB_TOPOLOGY:-}" ]; then
  state=$(printf '%s' "$run/data/simcard-state.json" | sed 's/[\\"]/\\&/g')
  printf '{"stateFile": "%s"}\n' "$state" > "$run/lib/simcard-topology.json"
  export DROVLIB_TOPOLOGY="$run/lib/simcard-topology.json"
fi
export VELTOLIBTJ_STATE=${VELTOLIBTJ_STATE:-$run/data/veltolibtj-state.txt}

# The card library reads vexkitconf.ini from the working directory and loads the simulated card
# by its file name.
cd "$run/lib"
QVK_CONF_FILE="$run/QVK_CONF" LD_LIBRARY_PATH="$run/lib" exec "$host" --lib "$provider" "$@"
