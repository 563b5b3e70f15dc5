#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H

// What the block-services providers share: reaching another provider of the namespace and the
// repository objects a reference names, the CIM reference of a job a method started, recording
// the method call on that job, the mapping of a logical drive's cache-policy byte to the three
// cache usages, and the stripe-size code table. Each provider keeps its own exception conversion:
// these helpers throw, the callers decide what a client sees.
//
// Threads: stateless; the repository objects handed back are valid while the caller holds the
// repository read lock or runs on the committing thread.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace fwk {
namespace dtype {
class RepositoryObject;
}
} // namespace fwk

namespace vxk {
namespace dtype {
class Controller;
class InternalController;
class StorageJobComponent;
} // namespace dtype
} // namespace vxk

namespace cim {
namespace prov {
class InstanceProvider;
class ProviderFacade;
namespace smi13 {
namespace dod {
namespace blockservices {

// Attribute ids of vxk::dtype::VirtualDisk read by the volume providers.
namespace vdattr {
constexpr int TARGET_ID = 0;
constexpr int REF = 2;
constexpr int NAME = 3;
constexpr int DEFAULT_CACHE_POLICY = 4;
constexpr int CURRENT_CACHE_POLICY = 7;
constexpr int PRL = 9;
constexpr int STRIPE_SIZE = 12;
constexpr int NUM_DRIVES = 13;
constexpr int SPAN_DEPTH = 14;
constexpr int STATE = 15;
constexpr int PINNED_CACHE = 18;
constexpr int BAD_BLOCKS = 19;
constexpr int SPAN = 23;
constexpr int SIZE = 24;
constexpr int VPD_PAGE83 = 39;
constexpr int ENCRYPTION_TYPE = 44;
constexpr int IS_SSCD = 46;
constexpr int PI_TYPE = 47;
constexpr int CREATION_TIME = 48;
constexpr int NON_SHARED = 49;
constexpr int IS_VD_OWNED = 50;
constexpr int ENABLE_HA_SHARE = 51;
constexpr int IS_SSCDEC = 52;
constexpr int KEEL_PATH_WB_ENABLED = 53;
constexpr int CACHE_ENABLED = 54;
constexpr int IS_LD_CACHED = 55;
constexpr int PEER_HAS_NO_ACCESS = 56;
constexpr int ENABLED_ATOMICITY_TYPE = 57;
constexpr int ENABLED_DLC = 58;
} // namespace vdattr

// Controller inventory attributes read by the volume providers (beyond the drive providers' own).
namespace vctrlattr {
constexpr int SUPPORT_ATOMICITY = 272;
constexpr int DLC_SUPPORTED = 275;
constexpr int SUPPORT_SECURITY = 180;
constexpr int TREAT_R1E_AS_R10 = 188;
constexpr int MAX_HA_NODES = 237;
constexpr int EXCLUSIVE_LD_NOT_SUPPORTED = 267;
} // namespace vctrlattr

// The Controller inventory record of the controller's id (null when none), and its SAS address
// text (empty when none). Both only query: the instance templates already hold the repository's
// read lock, and taking it a second time on the same thread would wait behind a commit that
// waits for the first.
vxk::dtype::Controller* inventoryOf(vxk::dtype::InternalController* controller);
std::string controllerSasAddress(vxk::dtype::InternalController* controller);

// The instance provider the namespace's dispatcher files for `className`; a missing provider, or
// one that is no instance provider, fails with env::QelaException code 1 `message`.
cim::prov::InstanceProvider* instanceProviderFor(cim::prov::ProviderFacade* facade, const std::string& className,
                                                 const char* context, const char* message);

// A reference parameter resolved: its text parsed into a path, the path's class provider asked
// for the objects it names. Returns that provider's list (never null), whose first object must be
// of `expected` to count; an empty list when it is not. Provider failures as instanceProviderFor.
std::unique_ptr<fwk::rep::RepositoryObjectList> resolveReference(cim::prov::ProviderFacade* facade,
                                                                 const std::string& reference,
                                                                 const std::type_info& expected, const char* context);

// The reference text ("//host/namespace:Class.keys") of the job whose attribute 0 is `jobId`, of
// the repository class `jobType` and the CIM class "QVK_" + `classWord`. No such job: an ERROR
// trace "%s -  Job List is null" and cim::adap::CimException code 1 "Job List is null". The job
// class without an instance provider: env::QelaException code 1 "InstanceProvider is null".
std::string jobReference(cim::prov::ProviderFacade* facade, const std::string& classWord,
                         const std::type_info& jobType, const std::string& jobId, const char* context);

// Records on `job` the method call that started it: the lower-cased method name, one "name=value"
// text per in- and out-parameter in key order, and the return code. A null job records nothing.
void recordMethodCall(vxk::dtype::StorageJobComponent* job, const std::string& methodName,
                      const cim::adap::CimPropertyMap& inArgs, const cim::adap::CimPropertyMap& outArgs,
                      const std::string& returnCode);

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

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_VOLUMESUPPORT_H
