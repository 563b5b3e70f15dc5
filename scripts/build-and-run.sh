#!/usr/bin/env bash
# Installs what the project needs, builds the deliverables in release mode and runs the main job:
# the CMPI provider loaded by the CIM host stand-in, with the card library on the simulated card
# (scripts/cimhost.sh, with a run directory of its own here), printing the registered profiles,
# the software identity and the controllers, pools, volumes, extents, drives, batteries,
# enclosures (each with the health of its enclosure-services modules, power supplies, fans and
# alarms and the reading of its temperature sensors) and logs of the simulated
# card, one line each (a class whose provider is not built says so), what the first controller is
# tied to through each association class, and the first controller's event log and configuration
# log read through their methods, and its software identities and firmware update.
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

echo
echo "== the provider in the CIM host"
# The host run as scripts/cimhost.sh runs it for a person, on this job's own run directory.
host() {
  QVK_RUN_DIR=$run scripts/cimhost.sh "$@"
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

# The integrated-RAID configuration: the service of the integrated-RAID controller only, the
# primordial pool of both stand-in controllers, the configuration capabilities' synchronous
# actions, CreateSetting (a goal; an unknown setting type; the initiator-target controller), and
# volume creation refused for a pool of another controller and for an element type other than a
# volume.
ir_sas=500605B0000A0000
ir_service="root/qvk:QVK_IntegratedStorageConfigurationService.CreationClassName=\"QVK_IntegratedStorageConfigurationService\",Name=\"${ir_sas}_IntegratedStorageConfigurationService\",SystemCreationClassName=\"QVK_IntegratedRAIDController\",SystemName=\"$ir_sas\""
echo
echo "== integrated-RAID configuration: services, parent pools, configuration capabilities"
host ein root/qvk:QVK_IntegratedStorageConfigurationService || echo "(failed)"
host ei root/qvk:QVK_IntegratedParentStoragePool | grep -E 'QVK_IntegratedParentStoragePool|ElementName|PoolID|Primordial' || echo "(failed)"
host gi "root/qvk:QVK_IntegratedConfigurationCapabilities.InstanceID=\"$ir_sas\"" | grep -E 'InstanceID|SupportedSynchronousActions' || echo "(failed)"
echo "== CreateSetting with SettingType 3 and 4 on $ir_sas, 3 on 500605B0000B0000"
for target in "$ir_sas SettingType=3" "$ir_sas SettingType=4" "500605B0000B0000 SettingType=3"; do
  set -- $target
  host im "root/qvk:QVK_IntegratedParentStoragePoolCapabilities.InstanceID=\"$1\"" CreateSetting "$2" || echo "(failed)"
done
line_pool=$(host ein root/qvk:QVK_StoragePool | grep 500605B000000000 | head -1)
echo "== CreateOrModifyElementFromStoragePool: a pool of 500605B000000000, then ElementType 3"
host im "$ir_service" CreateOrModifyElementFromStoragePool ElementType:uint16=2 "InPool:ref=$line_pool" || echo "(failed)"
host im "$ir_service" CreateOrModifyElementFromStoragePool ElementType:uint16=3 "InPool:ref=$line_pool" || echo "(failed)"

# Disk sparing: the spare configuration service of every controller, the first controller's
# global redundancy set and the spare capabilities of it and of the integrated-RAID controller;
# AssignSpares refused on the initiator-target controller, made on an unconfigured drive and
# refused on an online one; a rebuild asked of the second controller for a drive of the first.
spare_service() {
  echo "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\",Name=\"Spare Configuration Service\",SystemCreationClassName=\"$2\",SystemName=\"$1\""
}
disk_extent() {
  echo "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"$2\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"$1\""
}
echo
echo "== disk sparing: services, the global redundancy set, spare capabilities"
host ei root/qvk:QVK_SpareConfigurationService | grep -E 'QVK_SpareConfigurationService\.|^  Name' || echo "(failed)"
host gi 'root/qvk:QVK_StorageRedundancySet.InstanceID="500605B000000000_Global"' | grep -E 'InstanceID|RedundancyStatus|OtherInstanceId' || echo "(failed)"
host gi 'root/qvk:QVK_DiskExtent.CreationClassName="QVK_DiskExtent",DeviceID="252_7",SystemCreationClassName="QVK_QuorvanHBA",SystemName="500605B000000000"' SpareRedundancySet_InstanceID || echo "(failed)"
for sas in 500605B000000000 500605B0000A0000; do
  host gi "root/qvk:QVK_SpareConfigurationCapabilities.InstanceID=\"${sas}_Spare Configuration Capabilities\"" | grep -E 'InstanceID|MaximumSpareStorageExtents' || echo "(failed)"
done
echo "== AssignSpares on 500605B0000B0000, then on 500605B000000000 with 252_10 and with 252_0 (online)"
host im "$(spare_service 500605B0000B0000 QVK_InitiatorTargetController)" AssignSpares "InExtents:ref[]=$(disk_extent 500605B0000B0000 0_0)" || echo "(failed)"
host im "$(spare_service 500605B000000000 QVK_QuorvanHBA)" AssignSpares "InExtents:ref[]=$(disk_extent 500605B000000000 252_10)" || echo "(failed)"
host im "$(spare_service 500605B000000000 QVK_QuorvanHBA)" AssignSpares "InExtents:ref[]=$(disk_extent 500605B000000000 252_0)" || echo "(failed)"
echo "== RebuildStorageExtent on 500605B000010000 with Target 252_0 of 500605B000000000"
host im "$(spare_service 500605B000010000 QVK_QuorvanHBA)" RebuildStorageExtent "Target:ref=$(disk_extent 500605B000000000 252_0)" || echo "(failed)"

# The first controller's card and memory, the product of its enclosure and the integrated-RAID
# controller's chip.
echo "== the first controller's card and memory, its enclosure's product, the integrated-RAID chip"
host gi 'root/qvk:QVK_PhysicalCard.CreationClassName="QVK_PhysicalCard",Tag="500605B000000000"' || echo "(failed)"
host gi 'root/qvk:QVK_PhysicalMemory.CreationClassName="QVK_PhysicalMemory",Tag="500605B000000000"' || echo "(failed)"
host gi 'root/qvk:QVK_EnclosureProduct.Name="QVK EnclosureProduct_500605B000000000_252"' || echo "(failed)"
host gi 'root/qvk:QVK_IntegratedRaidChip.CreationClassName="QVK_IntegratedRaidChip",Tag="500605B0000A0000"' ||
    echo "(failed)"

# The raw command services of the first controller: the command service answers "1" until the
# trace properties file reads DIRECTCMD=true, then returns a 32-byte packet (command type 1, data
# size 0) as 44 Base64 characters with the library's status; the support capabilities, the
# repository checkpoint and the pinned cache cleared for all volumes.
raw_service='root/qvk:QVK_VexKitCommandService.CreationClassName="QVK_VexKitCommandService",SystemCreationClassName="QVK_QuorvanHBA",SystemName="500605B000000000",Name="vexkit"'
raw_packet=$( (printf '\001'; head -c 31 /dev/zero) | base64 -w0)
echo
echo "== raw command services of 500605B000000000: invokecommandex with DIRECTCMD unset, then set"
host im "$raw_service" invokecommandex "cmd=$raw_packet" || echo "(failed)"
mkdir -p "$run/data" && echo "DIRECTCMD=true" > "$run/data/providerTraceLog.properties"
host im "$raw_service" invokecommandex "cmd=$raw_packet" || echo "(failed)"
rm -f "$run/data/providerTraceLog.properties"
echo "== support capabilities, checkpointstatedata, clearpinnedcache OperationType 0"
host gi 'root/qvk:QVK_SupportServiceCapabilities.InstanceID="500605B000000000"' || echo "(failed)"
host im 'root/qvk:QVK_SupportService.CreationClassName="QVK_SupportService",Name="500605B000000000 Support Service",SystemCreationClassName="QVK_QuorvanHBA",SystemName="500605B000000000"' checkpointstatedata || echo "(failed)"
host im 'root/qvk:QVK_PinnedCacheService.CreationClassName="QVK_PinnedCacheService",Name="Pinned Cache Service",SystemCreationClassName="QVK_QuorvanHBA",SystemName="500605B000000000"' clearpinnedcache OperationType:uint16=0 || echo "(failed)"

# The first controller's software: its current firmware identity, a key of no identity (status 6),
# the installation capabilities' asynchronous actions, and InstallFromURI of a 4 KiB image with
# InstallOptionsValues and no Target (flashed; the card has no reset command, so the image waits for
# the controller's restart: 0) and of an empty file (refused: 5).
echo
echo "== the first controller's software: firmware identity, installation capabilities, firmware update"
host gi 'root/qvk:QVK_ControllerFirmwareIdentity.InstanceID="500605B000000000_CurrentFirmware"' |
    grep -E 'InstanceID|Classifications|SystemIdentity|VersionString|ReleaseDate|Name' || echo "(failed)"
host gi 'root/qvk:QVK_ControllerFirmwareIdentity.InstanceID="500605B000000000_Other"' || echo "(not found, as it should be)"
host gi 'root/qvk:QVK_SoftwareInstallationServiceCapabilities.InstanceID="500605B000000000_Software Installation Services Capabilities"' |
    grep -E 'InstanceID|SupportedAsynchronousActions' || echo "(failed)"
install_service='root/qvk:QVK_SoftwareInstallationService.CreationClassName="QVK_SoftwareInstallationService",Name="Software Installation Service",SystemCreationClassName="QVK_QuorvanHBA",SystemName="500605B000000000"'
head -c 4096 /dev/zero > "$run/image-4k.bin"
: > "$run/image-empty.bin"
echo "== InstallFromURI: a 4 KiB image, then an empty file"
host im "$install_service" InstallFromURI "URI=$run/image-4k.bin" "InstallOptionsValues:string[]=0" || echo "(failed)"
host im "$install_service" InstallFromURI "URI=$run/image-empty.bin" "InstallOptionsValues:string[]=0" || echo "(failed)"

# What the start-up discovered and persisted shows in the repository file the provider wrote at
# unload, also for the classes whose CIM provider is not built yet.
echo
echo "== persisted storage objects in repository.xml (controllers and pools of the discovery)"
grep -o '<RepositoryObject ElementType="[^"]*"' "$run/data/repository.xml" |
    sed 's/.*ElementType="\([^"]*\)"/\1/' | c++filt -t | sort | uniq -c || echo "(none)"
echo
echo "Run the host yourself the same way, with a data directory kept between calls:"
echo "  scripts/cimhost.sh --help"
