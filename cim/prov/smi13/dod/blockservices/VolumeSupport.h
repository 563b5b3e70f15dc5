#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H

// What the block-services providers share: reaching another provider of the namespace and the
// repository objects a reference names, the CIM reference of a job a method started, recording
// the method call on that job, how a volume's state, spares and flags show as its status, the
// mapping of a logical drive's cache-policy byte to the three cache usages, and the stripe-size
// code table. Each provider keeps its own exception conversion:
// these helpers throw, the callers decide what a client sees.
//
// Threads: stateless; the repository objects handed back are valid while the caller holds the
// repository read lock or runs on the committing thread.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/MethodArguments.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
class TopLevelSystem;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class InternalController;
class StorageJobComponent;
} // namespace vxk::dtype

namespace cim::prov {
class InstanceProvider;
class ProviderFacade;
namespace smi13::dod::blockservices {

// Attribute ids of vxk::dtype::VirtualDisk read by the volume providers.
namespace vdattr = vxk::dtype::vdattr;

// Controller inventory attributes read by the volume providers (beyond the drive providers' own).
namespace ctrlattr = vxk::dtype::ctrlattr;

// The names of the RAID levels as one volume class spells them.
struct RaidLevelTexts {
    const char* raid0;
    const char* raid1;
    const char* raid5;
    const char* raid6;
    const char* raid10;
    const char* raid50;
    const char* raid60;
    const char* raid1e;
};

// The name of a logical drive's RAID level, with `controller` its Controller inventory record and
// `context` the caller's step (its function logger): an SSD cache volume's own names ("Cache Rail
// RAID 0" ..., "R1-EC" for the second kind), else the level in the class's spelling, spanned
// levels as 10, 50 and 60, and RAID 1 over more than two drives on a controller that treats R1E as
// R10 as RAID 10 (always on a QuorvanHBA controller, else for an even number of drives) or RAID 1E.
// A null volume or controller system fails under `context`; another level fails with code 2
// "Unknown RAID level".
std::string volumeRaidLevelName(fwk::dtype::RepositoryObject* controller, fwk::dtype::RepositoryObject* volume,
                                const char* context, const RaidLevelTexts& texts);

// The Controller inventory record of the controller's id (null when none), and its SAS address
// text (diskdrivelite::sasAddressOf; empty for a null controller or one without a record). Both
// only query: the instance templates already hold the repository's read lock, and taking it a
// second time on the same thread would wait behind a commit that waits for the first.
vxk::dtype::Controller* inventoryOf(vxk::dtype::InternalController* controller);
std::string controllerSasAddress(vxk::dtype::InternalController* controller);

// The instance provider the namespace's dispatcher files for `className`; a missing provider, or
// one that is no instance provider, fails with env::QelaException code 1 `message`.
cim::prov::InstanceProvider* instanceProviderFor(cim::prov::ProviderFacade* facade, const std::string& className,
                                                 const char* context, const char* message);

// The objects the provider of `path`'s class maps the path to (the first is the one named), kept
// with that provider's clean-up; empty after an ERROR trace "<context> -  could not find the
// volume specified by the path" when it maps it to none. The caller holds the read lock for as
// long as it keeps the answer; a missing provider fails as instanceProviderFor with
// `providerMessage`.
cim::prov::MappedObjects volumeMappedBy(cim::prov::ProviderFacade* facade, const cim::adap::CimObjectPath& path,
                                             const char* context, const char* providerMessage);

// A volume a reference path names: its target id and controller.
struct PathVolume {
    int targetId;
    vxk::dtype::InternalController* controller;
};
// The StorageVolume a reference path names, looked up under a read hold of its own. None after an
// ERROR trace when the path is of another class ("<context> -  UnSupported volume class name") or
// names nothing (volumeMappedBy). An object that is no volume fails with `castMessage`, one
// without a controller with "topLevelSystem Object is NULL".
std::optional<PathVolume> volumeOfPath(cim::prov::ProviderFacade* facade, const cim::adap::CimObjectPath& path,
                                       const char* context, const char* castMessage);

// What the size and extent methods of the concrete, primordial and integrated primordial pools
// take: an optional goal setting and element type.
inline constexpr cim::prov::kit::ParameterRow POOL_SIZE_ARGUMENTS[] = {
    {"Goal", cim::adap::REF, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL},
    {"ElementType", cim::adap::UINT16, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL},
};

// The configuration services' check that what a request names is its own controller's: true when
// `owner` (the element's top-level system) is `controller`, else false after an ERROR trace
// "<context> -  <parameter> names an element of another controller: <reference>". A controller
// knows its drives and volumes by device and target id alone, so an element of another controller
// would reach this one's namesake.
bool ofController(const fwk::dtype::TopLevelSystem* owner, const fwk::dtype::TopLevelSystem* controller,
                  const char* context, const char* parameter, const std::string& reference);

// Whether `objects` holds one stored object twice: a request that names one element twice (a
// drive for two places of a pool, a spare made twice) is refused before anything is sent.
bool holdsRepeated(const std::vector<fwk::dtype::RepositoryObject*>& objects);

// A reference parameter resolved: its text parsed into a path, the path's class provider asked
// for the objects it names (by the key rule). Returns that provider's answer, kept with its
// clean-up, whose first object must be of `expected` to count; an empty answer when it is not, or
// when the text is not a path. The caller holds the read lock for as long as it keeps the answer.
// Provider failures as instanceProviderFor.
cim::prov::MappedObjects resolveReference(cim::prov::ProviderFacade* facade,
                                                                 const std::string& reference,
                                                                 const std::type_info& expected, const char* context);

// The reference text ("//host/namespace:Class.keys") of the job whose attribute 0 is `jobId`, of
// the repository class `jobType` and the CIM class "QVK_" + `classWord`. No such job: an ERROR
// trace "%s -  Job List is null" and cim::adap::CimException code 1 "Job List is null". The job
// class without an instance provider: env::QelaException code 1 "InstanceProvider is null".
std::string jobReference(cim::prov::ProviderFacade* facade, const std::string& classWord,
                         const std::type_info& jobType, const std::string& jobId, const char* context);

// The stored job of repository class `jobType` whose attribute 0 reads `jobId` as text; null when
// none. Found through the job number's attribute index, so its cost does not grow with the jobs
// kept (a number filed as an integer, as bare jobs hold it, is found by a walk over the class).
// Only queries of stored values, never the card: the caller holds the read lock.
fwk::dtype::RepositoryObject* jobWithNumber(const std::type_info& jobType, const std::string& jobId);
// jobWithNumber as a job of the storage family; null for another object.
vxk::dtype::StorageJobComponent* storageJobById(const std::type_info& jobType, const std::string& jobId);

// Records on `job` the method call that started it: the lower-cased method name, one "name=value"
// text per in- and out-parameter in key order, and the return code. A null job records nothing.
// The record is written in place on the stored job and noted on the request
// (kit::Request::noteAnswered): the method that answers with the job puts it on the disk before it
// answers.
void recordMethodCall(vxk::dtype::StorageJobComponent* job, const std::string& methodName,
                      const cim::adap::CimPropertyMap& inArgs, const cim::adap::CimPropertyMap& outArgs,
                      const std::string& returnCode);

// A volume's `state` (0 offline, 1 partially degraded, 2 degraded, 3 optimal) as the volume
// classes show it: the first OperationalStatus value, its StatusDescriptions value (none: no
// description) and the HealthState.
struct VolumeStateShown {
    std::string status;
    std::optional<std::string> description;
    std::string health;
};
// The two volume classes show the four states alike and part on a state the controller does not
// report: QVK_StorageVolume shows it as unknown ("0", "Unknown", HealthState "0"),
// QVK_StorageVolumeView with one empty status, no description and an empty HealthState. Each class
// keeps its own answer.
enum class UnknownVolumeState { SHOWN_UNKNOWN, SHOWN_EMPTY };
VolumeStateShown volumeStateShown(long long state, UnknownVolumeState unknown);

// Whether a spare of `controller` protects the array `arrayRef`: a global spare, or a dedicated one
// whose list of served arrays holds it. A stored spare that is no Spare fails the check "Spare
// Object is NULL" under `context`. Queries only: the caller holds the read lock.
bool protectedBySpare(vxk::dtype::InternalController* controller, long long arrayRef, const char* context);

// A volume's ExtentStatus values, in their order: "13" when a spare protects it, "32769" when it has
// bad blocks, "2" when neither holds; then "32768" when it holds pinned cache.
std::vector<std::string> volumeExtentStatus(bool spareProtects, bool badBlocks, bool pinnedCache);

// The three cache usages of a default cache-policy byte (0x01 write back, 0x04 read ahead, 0x08
// adaptive read ahead, 0x10 write back with a bad battery, 0x20 and 0x40 cached I/O).
struct CacheUsages {
    std::string read;
    std::string write;
    std::string cache;
};
CacheUsages cacheUsagesOf(std::uint32_t policy);

// Stripe-size codes: code 0 is 512 bytes, each further code doubles, up to code 11 (1 MiB).
constexpr int STRIPE_CODE_MAX = 11;
// Bytes of a stripe code; codes beyond the table (or negative) give 0.
std::uint64_t stripeBytesOfCode(long long code);
// The code of a stripe of `bytes`; -1 for a size the table does not hold.
int stripeCodeOfBytes(std::uint64_t bytes);

// "512" for a block-size text of "0" or "512", the text itself otherwise (the empty one too).
std::string reportedBlockSize(const std::string& userDataBlockSize);

// The bytes of a block-size text: 512 for "0" or "512", 4096 for "4096", 0 for any other text
// (no drive of the object could be read).
std::uint32_t knownBlockSize(const std::string& userDataBlockSize);
// The blocks a pool without arrays (one made for a configuration request) holds: the first size
// the controller offers for a volume in the pool of OID `poolOid`; 0 after an ERROR trace
// "<context>: vector size from getValueAttribute is zero" when it offers none (the text is also
// appended to `errors` when one is given, for a caller that tells its traces again).
std::uint64_t poolBlocksOffered(vxk::dtype::InternalController* controller, const std::string& poolOid,
                                const char* context, std::vector<std::string>* errors = nullptr);

// The known block size of the drives of `object` (a pool or a volume of `controller`), as the
// controller reads the stored drives.
std::uint32_t knownBlockSizeOf(vxk::dtype::InternalController* controller, fwk::dtype::RepositoryObject* object);
// Stores that block size as the request's block size; an unknown one keeps the size the request
// stored last.
void applyBlockSize(vxk::dtype::InternalController* controller, fwk::dtype::RepositoryObject* object);

} // namespace smi13::dod::blockservices
} // namespace cim::prov

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H
