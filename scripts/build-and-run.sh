#!/usr/bin/env bash
# Installs what the project needs, builds the deliverables in release mode and runs the main job:
# the CMPI provider loaded by the CIM host stand-in, with the card library on the simulated card,
# printing the registered profiles, the software identity and the controllers, pools, volumes,
# extents, drives, enclosures (each with the health of its enclosure-services modules) and logs
# of the simulated card, one line each (a class whose provider is not built says so), what the first controller is tied to through each association class, and the
# first controller's event log and configuration log read through their methods.
# Needs no root-owned path: the configuration lives in a temporary directory that the
# environment variable QVK_CONF_FILE points the platform layer at.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The test command builds its optimised gcc tests in this same tree (the same compiler and
# flags): keep the two configurations alike but for the tests.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVK_WERROR=ON \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQVK_BUILD_TESTS=OFF -DQVK_BUILD_BENCH=ON
cmake --build build/release
echo "deliverables and programs in build/release:"
find build/release -maxdepth 4 \( -name 'lib*.so' -o -name '*_bench' -o -name cimhost \) -type f | sort

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/conf" "$run/data" "$run/lib"
# The message catalogue the provider reads its user-visible texts from (the event log's caption).
cp data/resource_default.properties "$run/data/"
# The card library and the simulated card it loads in simulation mode, side by side, and the
# integrated-RAID library stand-in.
cp build/release/cardlib/libveltolib.so build/release/standins/drovlib/libdrovlib.so \
   build/release/standins/veltolibtj/libveltolibtj.so "$run/lib/"
# The card library runs at its default debug level (no log): a debug level writes a line per
# firmware request, tens of thousands for the start-up of a full controller.
printf 'SIMULATION=1\n' > "$run/lib/vexkitconf.ini"
printf 'DATA_DIR=%s\nLIBRARY_DIR=%s\n' "$run/data" "$run/lib" > "$run/conf/morvath.conf"
echo "$run/conf" > "$run/QVK_CONF"

echo
echo "== the provider in the CIM host"
cd "$run/lib"
# The card library reads vexkitconf.ini from the working directory and loads the simulated card
# by its file name.
host() {
  QVK_CONF_FILE="$run/QVK_CONF" LD_LIBRARY_PATH="$run/lib" "$OLDPWD/build/release/standins/cimhost/cimhost" \
      --lib "$OLDPWD/build/release/cim/adap/cmpi/libveltoint13cmpi.so" "$@"
}
host summary || echo "(the provider answered with errors, shown above)"

# The first controller's logs: the summary of its event log's sequence numbers and every event
# since its last boot (the simulated card's built-in log is empty: EventLogs is NULL), and the
# first bytes of the configuration log's record, the XML document's bytes in decimal ("<?xml" is
# 60,63,120,109,108).
event_log='root/qvk:QVK_EventLog.CreationClassName="QVK_EventLog",Name="QVK_EventLog_500605B000000000"'
config_log='root/qvk:QVK_ConfigLog.CreationClassName="QVK_ConfigLog",Name="QVK_ConfigLog_SIM00000001"'
echo
echo "== the first controller's event log: GetRecordsSummary, then GetAllRecords"
host im "$event_log" GetRecordsSummary || echo "(failed)"
host im "$event_log" GetAllRecords || echo "(failed)"
echo "== the first controller's configuration log: GetRecord (first bytes of RecordData)"
host im "$config_log" GetRecord IterationIdentifier=0 | cut -c1-120 || echo "(failed)"
cd "$OLDPWD"

# What the start-up discovered and persisted shows in the repository file the provider wrote at
# unload, also for the classes whose CIM provider is not built yet.
echo
echo "== persisted storage objects in repository.xml (controllers and pools of the discovery)"
grep -o '<RepositoryObject ElementType="[^"]*"' "$run/data/repository.xml" |
    sed 's/.*ElementType="\([^"]*\)"/\1/' | c++filt -t | sort | uniq -c || echo "(none)"
