// Virtual-disk events, adding and re-reading a volume, and the arrays, pools and dedicated spares
// that follow a volume that was created, re-read or deleted.

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>

#include "cardlib/records/VkStatus.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

using namespace aen;
using vxk::dtype::Array;
using vxk::dtype::Controller;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

namespace {

constexpr int VD_BAD_BLOCKS = vxk::dtype::vdattr::BAD_BLOCKS;
constexpr int VD_ENCRYPTION = vxk::dtype::vdattr::ENCRYPTION_TYPE;
constexpr int VD_PI_TYPE = vxk::dtype::vdattr::PI_TYPE;
constexpr int C_MAX_SSC = vxk::dtype::ctrlattr::MAX_CONFIGURABLE_SSC_SIZE;
constexpr int C_CURRENT_SSC = vxk::dtype::ctrlattr::CURRENT_SSC_SIZE;
// The device id an array's row carries for a drive gone from the array (pulled).
constexpr long long MISSING_DRIVE = 0xFFFF;

// Where each accepted argument type keeps the volume's target id (argument offset).
struct TargetRow {
    uint8_t type;
    size_t offset;
};
constexpr TargetRow TARGET_ROWS[] = {{2, 0}, {3, 0}, {4, 8}, {5, 0}, {6, 16}, {7, 0}, {8, 0}, {9, 8}, {13, 12}, {21, 0}};

// Active-operation bits of a volume (first byte of its progress record).
constexpr uint8_t LD_BIT_CC = 0x01;
constexpr uint8_t LD_BIT_BGI = 0x02;
constexpr uint8_t LD_BIT_FGI = 0x04;
constexpr uint8_t LD_BIT_RECON = 0x08;
constexpr uint8_t LD_BIT_ERASE = 0x10;

// The volume jobs an event touches. A reconstruction's report also stands for the pool
// expansion it may be; a finished initialisation ends a fast and a full one.
enum class VolumeJob : uint8_t { NONE, BGI, CC, FGI, FAST, FAST_AND_FGI, RECON, RECON_AND_EXPANSION, ERASE };

// What an event does to the volume once its job step is taken.
enum class VolumeThen : uint8_t {
    EMPTY_MODIFICATION,          // the working copy delivered unchanged
    REREAD_IF_BAD_BLOCKS,        // re-read when the stored bad-block flag is set, else as above
    REREAD_UNLESS_BAD_BLOCKS,    // re-read when it is clear, else as above
    REREAD_BY_FACADE,            // re-read, delivered as the facade's modification
    REFRESH,                     // refreshVirtualDiskData
    REFRESH_WITH_CONTROLLER,     // that, then the controller object re-read
    REFRESH_WITH_CONTROLLER_THEN_JOB,  // that, and only then the job step
    REFRESH_WITH_CACHE_SIZES,    // that, then the controller's cache sizes set in place
    APPLY_PROPERTIES,            // the properties the card holds now
    READ_ENCRYPTION,
    PIN_CACHE,
    DESTAGE_CACHE,
};

// A volume event: what it does to the volume's job, then to the volume. Codes without a row
// deliver an empty modification.
struct VolumeRow {
    uint32_t code;
    VolumeJob job;
    JobStep step;
    VolumeThen then;
};

constexpr VolumeRow VOLUME_ROWS[] = {
    {QV_EVT_LD_BGI_ABORTED, VolumeJob::BGI, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_FAILED, VolumeJob::BGI, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_DONE, VolumeJob::BGI, COMPLETES, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_DONE_ERRORS, VolumeJob::BGI, COMPLETES, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_DOUBLE_MEDIUM_ERRORS, VolumeJob::BGI, movesTo(JOB_EXCEPTION).withError(JOB_ERROR_MEDIUM),
     VolumeThen::REREAD_UNLESS_BAD_BLOCKS},
    {QV_EVT_LD_BGI_PROGRESS, VolumeJob::BGI, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_START, VolumeJob::BGI, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_RESUMED, VolumeJob::BGI, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_OWNERSHIP_LOSS_ABORT, VolumeJob::BGI,
     movesTo(JOB_EXCEPTION).withError(JOB_ERROR_OWNERSHIP_LOSS), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_BGI_SUSPENDED, VolumeJob::BGI, movesTo(JOB_SUSPENDED), VolumeThen::EMPTY_MODIFICATION},

    {QV_EVT_LD_CC_ABORTED, VolumeJob::CC, movesTo(JOB_KILLED), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_DONE, VolumeJob::CC, COMPLETES, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_DONE_INCON, VolumeJob::CC, COMPLETES, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_DOUBLE_MEDIUM_ERRORS, VolumeJob::CC, movesTo(JOB_EXCEPTION).withError(JOB_ERROR_MEDIUM),
     VolumeThen::REREAD_UNLESS_BAD_BLOCKS},
    {QV_EVT_LD_CC_FAILED, VolumeJob::CC, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_FAILED_UNCOR, VolumeJob::CC, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_PROGRESS, VolumeJob::CC, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_START, VolumeJob::CC, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_RESUMED, VolumeJob::CC, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_OWNERSHIP_LOSS_ABORT, VolumeJob::CC, movesTo(JOB_EXCEPTION).withError(JOB_ERROR_OWNERSHIP_LOSS),
     VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_CC_SUSPENDED, VolumeJob::CC, movesTo(JOB_SUSPENDED), VolumeThen::EMPTY_MODIFICATION},

    {QV_EVT_LD_INIT_ABORTED, VolumeJob::FGI, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_INIT_FAILED, VolumeJob::FAST, movesTo(JOB_EXCEPTION), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_INIT_PROGRESS, VolumeJob::FGI, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_INIT_START_FULL, VolumeJob::FGI, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_INIT_START_FAST, VolumeJob::FAST, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_INIT_SUCCESSFUL, VolumeJob::FAST_AND_FGI, COMPLETES, VolumeThen::REREAD_BY_FACADE},

    {QV_EVT_LD_RECON_DONE, VolumeJob::RECON_AND_EXPANSION, COMPLETES, VolumeThen::REFRESH},
    {QV_EVT_LD_RECON_DONE_ERRORS, VolumeJob::RECON_AND_EXPANSION, COMPLETES, VolumeThen::REFRESH},
    {QV_EVT_LD_RECON_DOUBLE_MEDIUM_ERRORS, VolumeJob::RECON, movesTo(JOB_EXCEPTION).withError(JOB_ERROR_MEDIUM),
     VolumeThen::REREAD_UNLESS_BAD_BLOCKS},
    {QV_EVT_LD_RECON_PROGRESS, VolumeJob::RECON_AND_EXPANSION, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_RECON_RESUME, VolumeJob::RECON_AND_EXPANSION, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_RECON_START, VolumeJob::RECON_AND_EXPANSION, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_RECON_SUSPENDED, VolumeJob::RECON, movesTo(JOB_SUSPENDED), VolumeThen::EMPTY_MODIFICATION},

    {QV_EVT_LD_ERASE_ABORTED, VolumeJob::ERASE, movesTo(JOB_KILLED), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_ERASE_FAILED, VolumeJob::ERASE, movesTo(JOB_KILLED), VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_ERASE_PROGRESS, VolumeJob::ERASE, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_ERASE_START, VolumeJob::ERASE, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_ERASE_POTENTIAL_LEAKAGE, VolumeJob::ERASE, STARTS_WHEN_RUNNING, VolumeThen::EMPTY_MODIFICATION},
    {QV_EVT_LD_ERASE_SUCCESSFUL, VolumeJob::ERASE, COMPLETES, VolumeThen::EMPTY_MODIFICATION},

    {QV_EVT_LD_BGI_CORRECTED_MEDIUM_ERROR, VolumeJob::NONE, NO_JOB, VolumeThen::REREAD_IF_BAD_BLOCKS},
    {QV_EVT_LD_CC_CORRECTED_MEDIUM_ERROR, VolumeJob::NONE, NO_JOB, VolumeThen::REREAD_IF_BAD_BLOCKS},
    {QV_EVT_LD_CORRECTED_MEDIUM_ERROR, VolumeJob::NONE, NO_JOB, VolumeThen::REREAD_IF_BAD_BLOCKS},
    {QV_EVT_LD_CORRECTED_CLUSTER_OF_MEDIUM_ERRORS, VolumeJob::NONE, NO_JOB, VolumeThen::REREAD_IF_BAD_BLOCKS},
    {QV_EVT_LD_LOG_MEDIUM_ERROR, VolumeJob::NONE, NO_JOB, VolumeThen::REREAD_UNLESS_BAD_BLOCKS},

    {QV_EVT_LD_CACHE_POLICY_CHANGE, VolumeJob::NONE, NO_JOB, VolumeThen::APPLY_PROPERTIES},
    {QV_EVT_LD_PROP_CHANGE, VolumeJob::NONE, NO_JOB, VolumeThen::APPLY_PROPERTIES},
    {QV_EVT_LD_STATE_CHANGE, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH},
    {QV_EVT_LD_PARTIALLY_DEGRADED, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH},
    {QV_EVT_LD_PI_LOST, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH},
    {QV_EVT_LD_OPTIMAL, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH_WITH_CONTROLLER},
    {QV_EVT_LD_DEGRADED, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH_WITH_CONTROLLER},
    {QV_EVT_LD_SSC_SIZE_CHANGED, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH_WITH_CONTROLLER},
    {QV_EVT_LD_OFFLINE, VolumeJob::FGI, movesTo(JOB_TERMINATED), VolumeThen::REFRESH_WITH_CONTROLLER_THEN_JOB},
    {QV_EVT_LD_SECURED, VolumeJob::NONE, NO_JOB, VolumeThen::READ_ENCRYPTION},
    {QV_EVT_LD_CACHE_PINNED, VolumeJob::NONE, NO_JOB, VolumeThen::PIN_CACHE},
    {QV_EVT_LD_CACHE_DESTAGED, VolumeJob::NONE, NO_JOB, VolumeThen::DESTAGE_CACHE},
    {QV_EVT_LD_IS_USING_SSC_2, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH_WITH_CACHE_SIZES},
    {QV_EVT_LD_IS_NOT_USING_SSC_2, VolumeJob::NONE, NO_JOB, VolumeThen::REFRESH_WITH_CACHE_SIZES},
};
static_assert(oneRowPerCode(VOLUME_ROWS), "one row per event code");

// The array records of the configuration that lie inside it.
std::vector<_QV_ARRAY> configArrays(_QV_CONFIG_DATA const* config) {
    std::vector<_QV_ARRAY> arrays;
    dtype::ctrl::ConfigView const view(config, configurationBytes(*config));
    for (uint32_t i = 0; i < view.arrayCount() && view.array(i) != nullptr; ++i)
        arrays.push_back(*view.array(i));
    return arrays;
}

std::vector<_QV_SPARE> configSpares(_QV_CONFIG_DATA const* config) {
    std::vector<_QV_SPARE> spares;
    dtype::ctrl::ConfigView const view(config, configurationBytes(*config));
    for (uint32_t k = 0; k < view.spareCount() && view.spare(k) != nullptr; ++k)
        spares.push_back(*view.spare(k));
    return spares;
}

uint32_t configDriveRows(_QV_ARRAY const& array) {
    return array.numDrives < QV_MAX_ARRAY_DRIVES ? array.numDrives : QV_MAX_ARRAY_DRIVES;
}

// The first span tuple of a volume, or null.
fwk::dtype::TupleAttribute* firstSpan(fwk::dtype::RepositoryObject* volume) {
    fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(VirtualDisk::KEY_SPAN);
    if (spans == nullptr || spans->numElements() == 0)
        return nullptr;
    return spans->iterator().nextTuple();
}

fwk::dtype::OID oidOfText(std::string const& text) {
    return computl::Util::makeOid(static_cast<char const*>(nullptr), text.c_str());
}

// The pool whose poolOid is `text`, or null.
Pool* poolByOidText(std::string const& text, char const* context, char const* listMessage) {
    List pools = byAttr(text, Pool::KEY_POOL_OID, typeid(Pool));
    QVK_VERIFY(pools != nullptr, context, listMessage);
    if (pools->empty())
        return nullptr;
    return dynamic_cast<Pool*>(pools->front());
}

// The SSD flags a start gives a pool it meets again, written on `copy`: the pool is on SSD when
// the first present drive of its first array is a solid-state one (media type 1 or 2), on the
// SSD cache as well when that array's first volume is a cache one (type 2). A drive pulled from
// the array cannot be read: the next one tells, as it tells the pool's parent pool. A failed
// read changes nothing.
void followPoolMedia(VexKitFacade& facade, unsigned ctrlId, uint16_t deviceId, uint16_t arrayRef, Pool& copy) {
    auto drive = std::make_unique<_QV_PD_INFO>();
    if (facade.getPhysicalDeviceInfo(ctrlId, deviceId, *drive) != 0)
        return;
    bool const onSsd = drive->mediaType == 1 || drive->mediaType == 2;
    bool ssdCache = false;
    if (onSsd) {
        auto array = std::make_unique<_VK_ARRAY_INFO_T>();
        auto ld = std::make_unique<_QV_LD_INFO>();
        ssdCache = facade.getArrayInformation(ctrlId, arrayRef, *array) == 0 && array->ldSpanCount > 0 &&
                   facade.getVirtualDiskInfo(ctrlId, array->ldSpan[0].targetId, *ld) == 0 && ld->ldConfig.sscdType == 2;
    }
    setInt(&copy, Pool::KEY_POOL_ON_SSD, onSsd ? 1 : 0);
    setInt(&copy, Pool::KEY_POOL_ON_SSCDEC, ssdCache ? 1 : 0);
}

}  // namespace

void renumberArrays(VexKitFacade* facade, unsigned ctrlId, fwk::dtype::TopLevelSystem* system,
                    std::vector<_QV_ARRAY> const& records, char const* context) {
    // The arrays that remain take their references from the controller's configuration, found
    // by their identity: whether the firmware closes the gap an array left or keeps its numbers,
    // the repository then holds the numbers the controller uses.
    // The new numbers are delivered as modifications (one commit), not written on the stored
    // arrays: the repository indexes arrays by their reference, and a number changed behind its
    // back stayed indexed under the old one, so that a later look-up of that number met an
    // array since deleted and failed (a volume made on it was never listed). The volumes left on
    // a renumbered array name it by its new number in their spans in the same commit, as after a
    // client's deletion: the repository finds a volume's arrays, drives and block size by that
    // number. An identity that names more than one array of the configuration tells no array's
    // number: the stored array keeps its own.
    std::map<std::string, uint16_t> refs;
    std::set<std::string> ambiguous;
    for (_QV_ARRAY record : records) {
        std::string const identity = computl::Util::makeOidBuf(facade->getArrayOid(ctrlId, system, record));
        if (!refs.emplace(identity, record.arrayRef).second)
            ambiguous.insert(identity);
    }
    for (std::string const& identity : ambiguous)
        refs.erase(identity);
    List rest = allOf(system, typeid(Array));
    if (!rest)
        return;
    vxk::dtype::pools::ArrayNumbers numbers;
    for (fwk::dtype::RepositoryObject* other : *rest) {
        auto* array = dynamic_cast<Array*>(other);
        QVK_VERIFY(array != nullptr, context, "temparrayComp Object is NULL");
        auto found = refs.find(computl::Util::makeOidBuf(array->getOID()));
        if (found == refs.end() || intOr(array, Array::KEY_ARRAY_REF, -1) == found->second)
            continue;
        numbers.renumber(*array, found->second);
        env::Trace::traceDebugFormat("%s: array  : %s", context, array->toStr(0).c_str());
    }
    if (numbers.renumbered.empty())
        return;
    fwk::dvapi::UpdateTransaction transaction;
    numbers.deliver(transaction.id(), system);
    transaction.end();
}

std::vector<_QV_ARRAY> configArraysOf(VexKitFacade* facade, unsigned ctrlId) {
    ConfigBuffer owner;
    _QV_CONFIG_DATA* config = readConfig(facade, ctrlId, owner);
    return config == nullptr ? std::vector<_QV_ARRAY>() : configArrays(config);
}

int AENHandler::processVirtualDiskEvent(_VK_EVENT_DETAIL_T const& event) {
    env::FunctionLogger fl("AENHandler::processVirtualDiskEvent");
    EventView const v(event);
    Controller* controller = findController(v.ctrlId());
    if (controller == nullptr)
        return 1;
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    if (tls == nullptr) {
        env::Trace::traceDebugFormat("%s - TLS not found.", fl.name());
        return 1;
    }
    uint32_t const ctrlId = v.ctrlId();
    uint32_t const code = v.code();
    TargetRow const* row = nullptr;
    for (TargetRow const& each : TARGET_ROWS)
        if (each.type == v.argType())
            row = &each;
    if (row == nullptr) {
        env::Trace::traceError("AENHandler::processVirtualDiskEvent...Unknown argType " + std::to_string(v.argType()) +
                                   " for eventCode " + std::to_string(code) + " and LD locale",
                               "", "INTERNAL");
        return 1;
    }
    uint16_t const target = v.a16(row->offset);
    unsigned char const target8 = static_cast<unsigned char>(target & 0xFF);
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return 1;

    if (code == QV_EVT_LD_CREATED) {
        int const result = createVirtualDiskData(ctrlId, controller, target8);
        env::Trace::traceErrorFormat("%s - repLd is NULL", fl.name());
        return result;
    }
    List found = byAttr(target, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
    if (empty(found) && code == QV_EVT_LD_PROP_CHANGE) {
        createVirtualDiskData(ctrlId, controller, target8);
        found = byAttr(target, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
    }
    if (empty(found)) {
        env::Trace::traceErrorFormat("%s - volume %u of controller %u is not in the repository", fl.name(), target,
                                     ctrlId);
        return 1;
    }
    VirtualDisk* volume = nullptr;
    for (fwk::dtype::RepositoryObject* object : *found) {
        auto* each = dynamic_cast<VirtualDisk*>(object);
        QVK_VERIFY(each != nullptr, fl.name(), "repLd is empty");
        if (each->getTopLevelSystem() == tls) {
            volume = each;
            break;
        }
    }
    if (volume == nullptr)
        return 1;
    if (code == QV_EVT_LD_DELETED) {
        // The report may be older than the repository: a volume made since on the same target
        // (and committed by the method that made it) is the card's now and stays, brought in
        // step with the card; only a volume the card no longer holds, or holds on other arrays,
        // is deleted. The card may also have made another volume on the target, on the same
        // arrays, since the deletion reported here (a tool beside the provider): the stored one
        // is the deleted one then, by its identity, and its jobs end, naming no volume, before
        // the card's new volume takes its place.
        auto info = std::make_unique<_QV_LD_INFO>();
        if (facade->getVirtualDiskInfo(ctrlId, target8, *info) == 0 && sameArrays(volume, *info)) {
            if (VirtualDisk::identityOf(*volume) != VirtualDisk::identityOf(*info)) {
                env::Trace::traceInfoFormat("%s - volume %u of controller %u was made again: the deleted one's jobs end",
                                            fl.name(), target, ctrlId);
                endJobsOfReplacedVolume(volume);
            } else {
                env::Trace::traceInfoFormat("%s - volume %u of controller %u deleted earlier is there again: refreshed",
                                            fl.name(), target, ctrlId);
            }
            refreshVirtualDiskData(ctrlId, controller, target8, delta<VirtualDisk>(volume).release());
            return 0;
        }
        volumeGoneFromCard(ctrlId, volume);
        return 0;
    }
    std::unique_ptr<VirtualDisk> copy = delta<VirtualDisk>(volume);
    _QV_LD_PROGRESS progress;
    std::memset(&progress, 0, sizeof progress);
    facade->getLDJobStatus(ctrlId, target, progress);
    uint8_t const bits = progress.data[0];

    std::string const key = std::to_string(target);
    std::string const fgiKey = "StorageVolume_" + std::to_string(ctrlId) + "_" + key;
    int const device = target;
    using Bgi = vxk::dtype::BackgroundInitializationJobComponent;
    using Fast = vxk::dtype::LdInitializationJobComponent;
    using Fgi = vxk::dtype::ForegroundInitializationJobComponent;
    using Cc = vxk::dtype::CheckConsistencyJobComponent;
    using Recon = vxk::dtype::LdReconstructionJobComponent;
    using Expansion = vxk::dtype::LdPoolExpansionJobComponent;
    using Erase = vxk::dtype::LdSecureEraseJobComponent;

    auto emptyModification = [&]() {
        modifyRepositoryObject(copy.release());
        return 0;
    };
    auto reread = [&]() {
        auto info = std::make_unique<_QV_LD_INFO>();
        uint32_t const status = facade->getVirtualDiskInfo(ctrlId, target8, *info);
        if (status != 0)
            return static_cast<int>(status);
        copy->initializeVirtualDisk(*info);
        modifyRepositoryObject(copy.release());
        return 0;
    };
    auto rereadIf = [&](bool set) {
        bool const flagged = intOr(volume, VD_BAD_BLOCKS, 0) != 0;
        return flagged == set ? reread() : emptyModification();
    };
    unsigned short const target16 = target;

    VolumeRow const* action = rowOf(VOLUME_ROWS, code);
    if (action == nullptr)
        return emptyModification();
    // The row's job step; 1 when a consistency check's start finds no pool for its job.
    auto takeStep = [&]() {
        JobStep const& step = action->step;
        switch (action->job) {
            case VolumeJob::NONE:
                break;
            case VolumeJob::BGI:
                takeJobStep<Bgi>(step, facade, v, device, key, (bits & LD_BIT_BGI) != 0, target16, tls);
                break;
            case VolumeJob::CC: {
                if (step.kind != JobStep::START) {
                    moveActiveJob<Cc>(step, facade, v, device, key);
                    break;
                }
                Pool* pool = nullptr;
                getPool(volume, pool);
                if (pool == nullptr) {
                    env::Trace::traceErrorFormat("%s -  Invalid(NULL) Pool!!!", fl.name());
                    return 1;
                }
                takeJobStep<Cc>(step, facade, v, device, key, (bits & LD_BIT_CC) != 0, target16, tls,
                                strOr(pool, Pool::KEY_POOL_OID));
                break;
            }
            case VolumeJob::FAST:
                // A fast initialisation has no progress bit: its start report always counts.
                takeJobStep<Fast>(step, facade, v, device, key, true, target16, tls);
                break;
            case VolumeJob::FGI:
                takeJobStep<Fgi>(step, facade, v, device, fgiKey, (bits & LD_BIT_FGI) != 0, target16, tls,
                                 std::string("StorageVolume"));
                break;
            case VolumeJob::FAST_AND_FGI:
                takeJobStep<Fast>(step, facade, v, device, key, true, target16, tls);
                takeJobStep<Fgi>(step, facade, v, device, fgiKey, (bits & LD_BIT_FGI) != 0, target16, tls,
                                 std::string("StorageVolume"));
                break;
            case VolumeJob::RECON:
                takeJobStep<Recon>(step, facade, v, device, key, (bits & LD_BIT_RECON) != 0, target16, tls);
                break;
            case VolumeJob::RECON_AND_EXPANSION:
                takeJobStep<Recon>(step, facade, v, device, key, (bits & LD_BIT_RECON) != 0, target16, tls);
                takeJobStep<Expansion>(step, facade, v, device, key, (bits & LD_BIT_RECON) != 0, target16, tls);
                break;
            case VolumeJob::ERASE:
                takeJobStep<Erase>(step, facade, v, device, key, (bits & LD_BIT_ERASE) != 0, target16, tls);
                break;
        }
        return 0;
    };
    if (action->then != VolumeThen::REFRESH_WITH_CONTROLLER_THEN_JOB)
        if (int const refused = takeStep())
            return refused;

    switch (action->then) {
        case VolumeThen::EMPTY_MODIFICATION:
            return emptyModification();
        case VolumeThen::REREAD_IF_BAD_BLOCKS:
            return rereadIf(true);
        case VolumeThen::REREAD_UNLESS_BAD_BLOCKS:
            return rereadIf(false);
        case VolumeThen::REREAD_BY_FACADE: {
            auto info = std::make_unique<_QV_LD_INFO>();
            uint32_t const status = facade->getVirtualDiskInfo(ctrlId, target8, *info);
            if (status != 0)
                return static_cast<int>(status);
            copy->initializeVirtualDisk(*info);
            facade->createOrModifyRepositoryObject(copy.release(), true);
            return 0;
        }
        case VolumeThen::REFRESH:
            refreshVirtualDiskData(ctrlId, controller, target8, copy.release());
            return 0;
        case VolumeThen::REFRESH_WITH_CONTROLLER:
        case VolumeThen::REFRESH_WITH_CONTROLLER_THEN_JOB:
            refreshVirtualDiskData(ctrlId, controller, target8, copy.release());
            facade->discoverControllerData(ctrlId, volume->getTopLevelSystem());
            if (action->then == VolumeThen::REFRESH_WITH_CONTROLLER_THEN_JOB)
                takeStep();
            return 0;
        case VolumeThen::REFRESH_WITH_CACHE_SIZES: {
            refreshVirtualDiskData(ctrlId, controller, target8, copy.release());
            Controller* again = findController(ctrlId);
            if (again == nullptr)
                return 1;
            auto info = std::make_unique<_QV_CTRL_INFO>();
            if (facade->getControllerInfo(ctrlId, *info) == 0) {
                setInt(again, C_MAX_SSC, info->maxConfigurableSSCSize);
                setInt(again, C_CURRENT_SSC, info->currentSSCSize);
            }
            return 0;
        }
        case VolumeThen::APPLY_PROPERTIES: {
            // The properties are read back from the card, also when the event carries them: an
            // event handled after a later change (a second rename) carries the older ones, and
            // one that names only the volume would wipe the stored name and cache policies. A
            // volume the card no longer holds drops the event (its deletion follows).
            _QV_LD_PROPERTIES properties;
            {
                auto info = std::make_unique<_QV_LD_INFO>();
                uint32_t const status = facade->getVirtualDiskInfo(ctrlId, target8, *info);
                if (status != 0)
                    return static_cast<int>(status);
                properties = info->ldConfig.properties;
            }
            copy->initializeVirtualDiskProperties(properties);
            modifyRepositoryObject(copy.release());
            return 0;
        }
        case VolumeThen::READ_ENCRYPTION: {
            auto info = std::make_unique<_QV_LD_INFO>();
            if (facade->getVirtualDiskInfo(ctrlId, static_cast<uint8_t>(v.a16(0)), *info) == 0)
                setInt(copy.get(), VD_ENCRYPTION, info->ldConfig.encryptionType);
            return emptyModification();
        }
        case VolumeThen::PIN_CACHE:
            if (intOr(volume, VD_PINNED, 0) == 0)
                setInt(copy.get(), VD_PINNED, 1);
            return emptyModification();
        case VolumeThen::DESTAGE_CACHE:
            if (intOr(volume, VD_PINNED, 0) != 0)
                setInt(copy.get(), VD_PINNED, 0);
            return emptyModification();
    }
    return emptyModification();
}

int AENHandler::createVirtualDiskData(unsigned ctrlId, Controller* controller, unsigned char targetId) {
    env::FunctionLogger fl("AENHandler::createVirtualDiskData");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    if (List found = byAttr(targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk)))
        for (fwk::dtype::RepositoryObject* object : *found) {
            QVK_VERIFY(dynamic_cast<fwk::dtype::Component*>(object) != nullptr, fl.name(), "vdComp object is null");
            if (object->getTopLevelSystem() == tls) {
                env::Trace::traceInfoFormat("Virtualdisk %d already exists in repository.", targetId);
                return 0;
            }
        }
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return VK_ERR_INVALID_CTRL;
    auto info = std::make_unique<_QV_LD_INFO>();
    uint32_t const status = facade->getVirtualDiskInfo(ctrlId, targetId, *info);
    if (status != 0)
        return static_cast<int>(status);
    std::string const text =
        volumeOidText(controller->getValueAttributeStr(Controller::KEY_SERIAL_NO), info->ldConfig.properties.targetId);
    VirtualDisk staged(computl::Util::makeOid(tls->getOID(), text.c_str()), tls, *info);
    bool pooled = false;
    std::string poolOid;
    refreshArrays(ctrlId, tls, &staged, 2, [&] {
        Pool* pool = getPoolForVolume(ctrlId, controller, targetId);
        pooled = pool != nullptr;
        if (pool != nullptr)
            poolOid = strOr(pool, Pool::KEY_POOL_OID);
        return pool;
    });
    // A pool met again through the new array's drives (one a deletion left without arrays)
    // still lists the drives, RAID level and SSD flags of the arrays it had: they follow its
    // new array, as a start reads them. The spans name the new array first.
    if (pooled) {
        staged.initializeVirtualDisk(*info);
        refreshPools(ctrlId, controller, &staged);
        // The drives of its new array leave the other pools a deletion left without arrays.
        if (Pool* pool = poolByOidText(poolOid, fl.name(), "Pool List is NULL")) {
            std::vector<std::string> const drives = vxk::dtype::pools::textsOf(pool->getCollectionAttribute(Pool::KEY_DRIVES));
            VexKitFacade::removeArraylessPoolsSharing({drives.begin(), drives.end()}, tls, pool->getOID(), fl.name());
        }
    }
    // The volume is built by the discovery's own builder once its arrays exist, so its spans
    // name their arrays and its OID is the one a start-up discovery gives it.
    facade->updateRepositoryLogicalDevice(ctrlId, *info, tls);
    return 0;
}

void AENHandler::refreshVirtualDiskData(unsigned ctrlId, Controller* controller, unsigned char targetId,
                                        VirtualDisk* copy) {
    env::FunctionLogger fl("AENHandler::refreshVirtualDiskData");
    std::unique_ptr<VirtualDisk> owned(copy);
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return;
    auto info = std::make_unique<_QV_LD_INFO>();
    if (facade->getVirtualDiskInfo(ctrlId, targetId, *info) != 0)
        return;
    owned->initializeVirtualDisk(*info);
    refreshArrays(ctrlId, controller->getTopLevelSystem(), owned.get(), 0,
                  [&] { return getPoolForVolume(ctrlId, controller, targetId); });
    // The spans name their arrays as they are now (an array may have been replaced).
    owned->initializeVirtualDisk(*info);
    refreshPools(ctrlId, controller, owned.get());
    modifyRepositoryObject(owned.release());
}

Pool* AENHandler::getPoolForVolume(unsigned ctrlId, Controller* controller, unsigned char targetId) {
    env::FunctionLogger fl("AENHandler::getPoolForVolume");
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade == nullptr)
        return nullptr;
    auto info = std::make_unique<_QV_LD_INFO>();
    if (facade->getVirtualDiskInfo(ctrlId, targetId, *info) != 0)
        return nullptr;
    env::Trace::traceDebugFormat("%s -  refreshing the component relation", fl.name());
    ConfigBuffer owner;
    _QV_CONFIG_DATA* config = readConfig(facade, ctrlId, owner);
    QVK_VERIFY(config != nullptr, fl.name(), "memory allocation for configData failed");
    env::Trace::traceDebugFormat("%s -  loaded the QV info", fl.name());
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    uint32_t const depth = info->ldConfig.spanDepth < QV_MAX_SPANS ? info->ldConfig.spanDepth : QV_MAX_SPANS;
    for (_QV_ARRAY const& array : configArrays(config)) {
        env::Trace::traceDebugFormat("%s -  inside array loop", fl.name());
        fwk::dtype::RepositoryObject* drive = nullptr;
        for (uint32_t row = 0; row < configDriveRows(array) && drive == nullptr; ++row) {
            env::Trace::traceDebugFormat("%s -  inside drive loop", fl.name());
            List drives = byAttr(array.drives[row].deviceId, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID,
                                 typeid(vxk::dtype::PhysicalDrive));
            QVK_VERIFY(drives != nullptr, fl.name(), "pdList is empty");
            if (drives->empty())
                break;
            for (fwk::dtype::RepositoryObject* object : *drives) {
                QVK_VERIFY(dynamic_cast<fwk::dtype::Component*>(object) != nullptr, fl.name(), "pdComp object is null");
                if (object->getTopLevelSystem() == tls) {
                    drive = object;
                    break;
                }
            }
        }
        if (drive == nullptr)
            continue;
        env::Trace::traceDebugFormat("%s -  inside ld loop", fl.name());
        for (uint32_t k = 0; k < depth; ++k) {
            env::Trace::traceDebugFormat("%s -  inside span loop", fl.name());
            if (info->ldConfig.span[k].arrayRef == array.arrayRef)
                return Pool::getPoolForDrive(strOr(drive, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR), tls);
        }
    }
    return nullptr;
}

void AENHandler::getPool(VirtualDisk* volume, Pool*& pool) {
    env::FunctionLogger fl("AENHandler::getPool");
    pool = nullptr;
    fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(VirtualDisk::KEY_SPAN);
    if (spans == nullptr) {
        env::Trace::traceErrorFormat("%s -  Failed to get span data attribute for vd", fl.name());
        return;
    }
    if (spans->numElements() == 0) {
        env::Trace::traceErrorFormat("%s -  Collection has 0 elements", fl.name());
        return;
    }
    fwk::dtype::TupleAttribute* span = spans->iterator().nextTuple();
    if (span == nullptr) {
        env::Trace::traceErrorFormat("%s -  Failed to get array data tuple attribute for vd", fl.name());
        return;
    }
    std::string const arrayOid =
        span->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID) == nullptr ? "" : span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID);
    List pools = allOf(typeid(Pool));
    if (empty(pools)) {
        env::Trace::traceErrorFormat("%s -  Failed to get Pool", fl.name());
        return;
    }
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* each = dynamic_cast<Pool*>(object);
        QVK_VERIFY(each != nullptr, fl.name(), "tempPool Object is NULL");
        fwk::dtype::CollectionAttribute* refs = each->getCollectionAttribute(Pool::KEY_ARRAY_REF);
        if (refs == nullptr) {
            env::Trace::traceErrorFormat("%s -  Failed to get ARRAY_REF data attribute for pool", fl.name());
            return;
        }
        if (refs->numElements() == 0) {
            env::Trace::traceErrorFormat("%s -  Collection has 0 elements", fl.name());
            return;
        }
        for (auto it = refs->iterator(); it.hasNext();) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && value->getStrValue(false) == arrayOid) {
                env::Trace::traceDebugFormat("%s -  Found a matching Pool", fl.name());
                pool = each;
                break;
            }
        }
    }
}

void AENHandler::endJobsOfReplacedVolume(VirtualDisk* volume) {
    auto* owner = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
    if (owner == nullptr)
        return;
    int const target = static_cast<int>(intOr(volume, VirtualDisk::KEY_TARGET_ID, -1));
    // The clock for the jobs the deletion kills, read before the transaction opens.
    std::optional<uint32_t> const clock = owner->clockForJobsOn({target});
    fwk::dvapi::UpdateTransaction transaction;
    owner->deliverVolumeJobsEnded(transaction.id(), target, clock);
    transaction.end();
}

void AENHandler::volumeGoneFromCard(unsigned ctrlId, VirtualDisk* volume) {
    refreshArrays(ctrlId, volume->getTopLevelSystem(), volume, 1, {});
}

void AENHandler::takeInVolumesGoneFromCard(unsigned ctrlId, fwk::dtype::TopLevelSystem* system) {
    env::FunctionLogger fl("AENHandler::takeInVolumesGoneFromCard");
    ConfigBuffer owner;
    _QV_CONFIG_DATA* config = readConfig(VexkitAdapter::getFacadeInstance(ctrlId), ctrlId, owner);
    if (config == nullptr || system == nullptr)
        return;
    HeldVolumes const held = configVolumes(config);
    List volumes = allOf(system, typeid(VirtualDisk));
    if (!volumes)
        return;
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        auto* volume = dynamic_cast<VirtualDisk*>(object);
        if (volume == nullptr || volume->isDeleted() || !goneFromCard(held, volume))
            continue;
        env::Trace::traceInfoFormat("%s - volume %lld of controller %u is no longer on the card: it goes", fl.name(),
                                    intOr(volume, VirtualDisk::KEY_TARGET_ID, -1), ctrlId);
        volumeGoneFromCard(ctrlId, volume);
    }
}

void AENHandler::refreshArrays(unsigned ctrlId, fwk::dtype::TopLevelSystem* system, VirtualDisk* volume, int mode,
                               std::function<Pool*()> const& poolOf) {
    env::FunctionLogger fl("AENHandler::refreshArrays");
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    ConfigBuffer owner;
    _QV_CONFIG_DATA* config = readConfig(facade, ctrlId, owner);
    if (config == nullptr || system == nullptr) {
        env::Trace::traceErrorFormat("%s - configuration of controller %u not read", fl.name(), ctrlId);
        return;
    }
    fwk::dtype::TopLevelSystem* tls = volume->getTopLevelSystem();
    long long const depth = intOr(volume, VirtualDisk::KEY_SPAN_DEPTH, 0);
    fwk::dtype::TupleAttribute* span = firstSpan(volume);
    if (span == nullptr)
        return;
    long long const ref = span->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF);

    // Dedicated spares of this controller follow the configuration's spare records, in one
    // transaction: a spare keeps the arrays the controller still dedicates it to, and spares of
    // other controllers are left alone.
    {
        List spares = allOf(system, typeid(vxk::dtype::Spare));
        QVK_VERIFY(spares != nullptr, fl.name(), "Spare List is NULL");
        std::vector<_QV_SPARE> const records = configSpares(config);
        Gathered changes;
        for (fwk::dtype::RepositoryObject* object : *spares) {
            auto* spare = dynamic_cast<vxk::dtype::Spare*>(object);
            QVK_VERIFY(spare != nullptr, fl.name(), "dynamic_cast on Spare Object failed");
            long long const device = intOr(spare, vxk::dtype::Spare::KEY_DEVICE_ID, -1);
            for (_QV_SPARE record : records) {
                if (record.deviceId != device || (record.spareType & 1) == 0)
                    continue;
                std::unique_ptr<vxk::dtype::Spare> copy = delta<vxk::dtype::Spare>(spare);
                copy->initializeSpare(&record);
                changes.modify(copy.release());
                break;
            }
        }
        changes.deliver();
    }

    // The volume's first array and, below, the arrays named by its OID are found through the
    // attribute index: walking every array of the controller made an event's cost grow with the
    // controller's arrays.
    Array* found = nullptr;
    std::string arrayOid;
    if (List arrays = byAttr(system, ref, Array::KEY_ARRAY_REF, typeid(Array)))
        for (fwk::dtype::RepositoryObject* object : *arrays) {
            auto* array = dynamic_cast<Array*>(object);
            QVK_VERIFY(array != nullptr, fl.name(), "tarraycomp Object is NULL");
            if (intOr(array, Array::KEY_ARRAY_REF, -1) == ref && array->getTopLevelSystem() == tls) {
                found = array;
                arrayOid = strOr(array, Array::KEY_ARRAY_OID);
                break;
            }
        }
    List sameArrays;
    if (mode == 0 || mode == 1) {
        if (span->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID) != nullptr)
            arrayOid = span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID);
        sameArrays = byAttr(arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
    }
    if (mode == 1) {
        // The volume goes from the card: its jobs end with it in the same change, as when a client
        // deletes it (the card gives its target id to the next volume made).
        deleteVolumeRepositoryObject(volume);
    }

    std::vector<_QV_ARRAY> const records = configArrays(config);
    // Re-reads every array of the pool from the controller, as discovery builds it.
    auto rereadPoolArrays = [&](Pool* of) {
        std::map<std::string, std::string> replaced;  // old array OID text -> new one
        fwk::dtype::CollectionAttribute* refs = of->getCollectionAttribute(Pool::KEY_ARRAY_REF);
        QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
        std::vector<std::string> oids;
        for (auto it = refs->iterator(); it.hasNext();)
            if (fwk::dtype::ValueAttribute* value = it.nextValue())
                oids.push_back(value->getStrValue(false));
        for (std::string const& text : oids) {
            List arrays = byAttr(text, Array::KEY_ARRAY_OID, typeid(Array));
            QVK_VERIFY(arrays != nullptr, fl.name(), "Array List is NULL");
            QVK_VERIFY(!arrays->empty() && dynamic_cast<Array*>(arrays->front()) != nullptr, fl.name(),
                       "Array Object is NULL");
            fwk::dtype::RepositoryObject* array = arrays->front();
            uint16_t const arrayRef = static_cast<uint16_t>(intOr(array, Array::KEY_ARRAY_REF, 0));
            auto info = std::make_unique<_VK_ARRAY_INFO_T>();
            if (facade->getArrayInformation(ctrlId, arrayRef, *info) != 0)
                return false;
            _QV_ARRAY record = info->array;
            for (_QV_ARRAY const& each : records)
                if (each.arrayRef == arrayRef)
                    record = each;
            fwk::dtype::OID const poolOid = oidOfText(strOr(array, Array::KEY_POOL_OID));
            fwk::dtype::OID const now = facade->getArrayOid(ctrlId, system, record);
            if (computl::Util::makeOidBuf(now) != computl::Util::makeOidBuf(array->getOID())) {
                // The array's identity follows its drives (a drive replaced or gone): the object
                // is replaced, as a discovery would name it, and its pool lists the new one.
                auto made = std::make_unique<Array>(now, system, poolOid, record, *info);
                replaced[text] = computl::Util::makeOidBuf(now);
                deleteRepositoryObject(array);
                createRepositoryObject(made.release());
                continue;
            }
            std::unique_ptr<Array> copy = delta<Array>(array);
            copy->initializeArray(poolOid, record, *info);
            modifyRepositoryObject(copy.release());
        }
        if (!replaced.empty()) {
            auto* list = new fwk::dtype::CollectionAttribute();
            for (std::string const& text : oids)
                list->addElement(new fwk::dtype::StringValue(
                    (replaced.count(text) != 0 ? replaced[text] : text).c_str()));
            std::unique_ptr<Pool> poolCopy = delta<Pool>(of);
            poolCopy->addAttribute(Pool::KEY_ARRAY_REF, list);
            modifyRepositoryObject(poolCopy.release());
        }
        return true;
    };

    if ((mode == 0 || mode == 2) && found != nullptr) {
        if (List arrays = byAttr(system, arrayOid, Array::KEY_ARRAY_OID, typeid(Array)))
            for (fwk::dtype::RepositoryObject* object : *arrays) {
                QVK_VERIFY(dynamic_cast<Array*>(object) != nullptr, fl.name(), "arraycomp object is null");
                if (strOr(object, Array::KEY_ARRAY_OID) != arrayOid)
                    continue;
                Pool* of = poolByOidText(strOr(object, Array::KEY_POOL_OID), fl.name(), "Pool List is NULL");
                if (of == nullptr || !rereadPoolArrays(of))
                    return;
                break;  // every array of the pool has been re-read
            }
        return;
    }
    if (mode == 0 || mode == 2) {
        PoolDataMap poolData;
        if (depth <= 1) {
            Pool* const pool = poolOf ? poolOf() : nullptr;
            for (_QV_ARRAY record : records) {
                if (record.arrayRef != ref)
                    continue;
                if (pool != nullptr) {
                    Array* made = nullptr;
                    facade->updateRepositoryArray(ctrlId, record, system, poolData, made);
                    if (made == nullptr)
                        continue;
                    std::unique_ptr<Pool> poolCopy = delta<Pool>(pool);
                    auto* refs = new fwk::dtype::CollectionAttribute();
                    refs->addElement(new fwk::dtype::StringValue(strOr(made, Array::KEY_ARRAY_OID).c_str()));
                    poolCopy->addAttribute(Pool::KEY_ARRAY_REF, refs);
                    modifyRepositoryObject(poolCopy.release());
                    std::unique_ptr<Array> arrayCopy = delta<Array>(made);
                    setStr(arrayCopy.get(), Array::KEY_POOL_OID, strOr(pool, Pool::KEY_POOL_OID));
                    modifyRepositoryObject(arrayCopy.release());
                } else {
                    Pool* made = nullptr;
                    facade->discoverNewPoolAndArrayData(ctrlId, record, system, made, poolData);
                }
            }
            return;
        }
        // A spanned volume: the first matching array makes the pool, the others join it.
        Pool* made = nullptr;
        fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(VirtualDisk::KEY_SPAN);
        if (spans == nullptr)
            return;
        for (auto it = spans->iterator(); it.hasNext();) {
            fwk::dtype::TupleAttribute* each = it.nextTuple();
            if (each == nullptr)
                continue;
            long long const spanRef = each->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF);
            for (_QV_ARRAY record : records) {
                if (record.arrayRef != spanRef)
                    continue;
                if (made == nullptr) {
                    facade->discoverNewPoolAndArrayData(ctrlId, record, system, made, poolData);
                    break;
                }
                Array* array = nullptr;
                facade->updateRepositoryArray(ctrlId, record, system, poolData, array);
                QVK_VERIFY(array != nullptr, fl.name(), "array Object is NULL");
                std::unique_ptr<Pool> poolCopy = delta<Pool>(made);
                auto* refs = new fwk::dtype::CollectionAttribute();
                if (auto* old = made->getCollectionAttribute(Pool::KEY_ARRAY_REF))
                    for (auto r = old->iterator(); r.hasNext();)
                        if (fwk::dtype::ValueAttribute* value = r.nextValue())
                            refs->addElement(new fwk::dtype::StringValue(value->getStrValue(false).c_str()));
                refs->addElement(new fwk::dtype::StringValue(strOr(array, Array::KEY_ARRAY_OID).c_str()));
                auto* drives = new fwk::dtype::CollectionAttribute();
                if (auto* old = made->getCollectionAttribute(Pool::KEY_DRIVES))
                    for (auto r = old->iterator(); r.hasNext();)
                        if (fwk::dtype::ValueAttribute* value = r.nextValue())
                            drives->addElement(new fwk::dtype::StringValue(value->getStrValue(false).c_str()));
                for (uint32_t row = 0; row < configDriveRows(record); ++row) {
                    List pds = byAttr(made->getTopLevelSystem(), record.drives[row].deviceId,
                                      vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
                    QVK_VERIFY(pds != nullptr, fl.name(), "Drive List is NULL for given drive Ref");
                    for (fwk::dtype::RepositoryObject* pd : *pds)
                        drives->addElement(new fwk::dtype::StringValue(
                            strOr(pd, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR).c_str()));
                }
                poolCopy->addAttribute(Pool::KEY_ARRAY_REF, refs);
                poolCopy->addAttribute(Pool::KEY_DRIVES, drives);
                modifyRepositoryObject(poolCopy.release());
            }
        }
        return;
    }
    if (mode != 1 || empty(sameArrays))
        return;
    for (fwk::dtype::RepositoryObject* object : *sameArrays) {
        QVK_VERIFY(dynamic_cast<Array*>(object) != nullptr, fl.name(), "arrayComp is empty");
        if (object->getTopLevelSystem() != tls)
            continue;
        Pool* of = poolByOidText(strOr(object, Array::KEY_POOL_OID), fl.name(), "Pool List is NULL");
        if (of == nullptr)
            return;
        // The card drops an array with its last volume. Which of the pool's arrays went is read
        // from the configuration read above, not from the volume count the repository keeps: a
        // report handled after the card deleted more volumes (its own clear deletes them all, then
        // reports each deletion) finds that count behind the card, and an array the card dropped
        // cannot be re-read. An array went when no array of the configuration holds one of its
        // drives (a renumbered array, or one whose drive was replaced, still holds the others); one
        // whose drives are all gone from it (pulled) is held when the configuration holds an array
        // at its reference. An array the pool names and the repository no longer holds is named no
        // more.
        std::set<long long> configured;
        std::set<long long> numbers;
        for (_QV_ARRAY const& record : records) {
            numbers.insert(record.arrayRef);
            for (uint32_t row = 0; row < configDriveRows(record); ++row)
                if (record.drives[row].deviceId != MISSING_DRIVE)
                    configured.insert(record.drives[row].deviceId);
        }
        auto held = [&](fwk::dtype::RepositoryObject* array) {
            bool present = false;
            if (fwk::dtype::CollectionAttribute* pds = array->getCollectionAttribute(Array::KEY_PD))
                for (auto it = pds->iterator(); it.hasNext();)
                    if (fwk::dtype::TupleAttribute* pd = it.nextTuple()) {
                        long long const drive = pd->getIntValue(Array::KEY_PD_DEVICE_ID);
                        if (drive == MISSING_DRIVE)
                            continue;
                        present = true;
                        if (configured.count(drive) != 0)
                            return true;
                    }
            return !present && numbers.count(intOr(array, Array::KEY_ARRAY_REF, -1)) != 0;
        };
        fwk::dtype::CollectionAttribute* refs = of->getCollectionAttribute(Pool::KEY_ARRAY_REF);
        QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
        std::vector<std::string> named;
        for (auto it = refs->iterator(); it.hasNext();)
            if (fwk::dtype::ValueAttribute* value = it.nextValue())
                named.push_back(value->getStrValue(false));
        std::vector<std::string> kept;
        std::vector<fwk::dtype::RepositoryObject*> gone;
        for (std::string const& text : named) {
            List arrays = byAttr(text, Array::KEY_ARRAY_OID, typeid(Array));
            QVK_VERIFY(arrays != nullptr, fl.name(), "Array List is NULL");
            if (arrays->empty())
                continue;
            QVK_VERIFY(dynamic_cast<Array*>(arrays->front()) != nullptr, fl.name(), "Array Object is NULL");
            if (held(arrays->front()))
                kept.push_back(text);
            else
                gone.push_back(arrays->front());
        }
        if (kept.size() == named.size()) {
            env::Trace::traceDebugFormat("%s: OID matched", fl.name());
            rereadPoolArrays(of);
            return;
        }
        env::Trace::traceDebugFormat("%s: Deletion operation for array/pool", fl.name());
        for (fwk::dtype::RepositoryObject* array : gone)
            deleteRepositoryObject(array);
        if (!gone.empty())
            renumberArrays(facade, ctrlId, system, records, fl.name());
        if (kept.empty() && of->didProviderDeleteVolume()) {
            deleteRepositoryObject(of);
            return;
        }
        // A controller left with no array at all is taken as cleared, as a start over it takes
        // it (VexKitFacade::cleanupInvalidPersistedPool cannot tell the card's clear from its
        // deletion of the last volumes): the pools go by the rule of a clear (Pool::goneWithAClear),
        // this one and every one the card's deletions emptied before; a pool made for a volume
        // still to come stays. An array the repository still holds is one whose report is still
        // to come: its pool waits for it.
        if (kept.empty() && records.empty()) {
            std::string const own = strOr(of, Pool::KEY_POOL_OID);
            if (List pools = allOf(tls, typeid(Pool))) {
                auto const stillStored = [](std::string const& a) {
                    return !empty(byAttr(a, Array::KEY_ARRAY_OID, typeid(Array)));
                };
                std::set<std::string> const going = Pool::goneWithAClear(*pools, stillStored);
                for (fwk::dtype::RepositoryObject* pool : *pools)
                    if (strOr(pool, Pool::KEY_POOL_OID) != own && going.count(strOr(pool, Pool::KEY_POOL_OID)) != 0)
                        deleteRepositoryObject(pool);
            }
            deleteRepositoryObject(of);
            return;
        }
        std::unique_ptr<Pool> poolCopy = delta<Pool>(of);
        auto* list = new fwk::dtype::CollectionAttribute();
        for (std::string const& text : kept)
            list->addElement(new fwk::dtype::StringValue(text.c_str()));
        poolCopy->addAttribute(Pool::KEY_ARRAY_REF, list);
        // A pool whose arrays all went while the controller holds others stays, empty, as a start
        // keeps it: a clear of the card's configuration takes it away, as it does not take a pool
        // made for a volume still to come.
        if (kept.empty())
            setInt(poolCopy.get(), Pool::KEY_HAD_ARRAYS, 1);
        modifyRepositoryObject(poolCopy.release());
        if (!kept.empty())
            rereadPoolArrays(of);
        return;  // the pool's arrays are all handled
    }
}

void AENHandler::refreshPools(unsigned ctrlId, Controller* controller, VirtualDisk* volume) {
    env::FunctionLogger fl("AENHandler::refreshPools");
    fwk::dtype::TopLevelSystem* tls = controller->getTopLevelSystem();
    QVK_VERIFY(tls != nullptr, fl.name(), "TopLevelSystem pointer is null in Controller");
    long long const raidLevel = intOr(volume, VirtualDisk::KEY_PRL, 0);
    long long const depth = intOr(volume, VirtualDisk::KEY_SPAN_DEPTH, 0);
    long long const piType = intOr(volume, VD_PI_TYPE, 0);
    fwk::dtype::TupleAttribute* span = firstSpan(volume);
    if (span == nullptr)
        return;
    std::string const arrayOid = span->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID) == nullptr
                                     ? std::string()
                                     : span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID);
    List arrays = byAttr(arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
    if (!arrays)
        return;
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        QVK_VERIFY(dynamic_cast<Array*>(array) != nullptr, fl.name(), "Array pointer is null");
        if (array->getTopLevelSystem() != tls)
            continue;
        Pool* pool = poolByOidText(strOr(array, Array::KEY_POOL_OID), fl.name(), "Pool pointer is null");
        if (pool == nullptr)
            continue;
        fwk::dtype::CollectionAttribute* refs = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
        QVK_VERIFY(refs != nullptr, fl.name(), "Pool ARRAY_REF Collection is NULL");
        auto* drives = new fwk::dtype::CollectionAttribute();
        // The first present drive of the pool's arrays and its array: their media are the pool's.
        long long mediaDrive = -1;
        long long mediaArray = -1;
        for (auto it = refs->iterator(); it.hasNext();) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value == nullptr)
                continue;
            List members = byAttr(value->getStrValue(false), Array::KEY_ARRAY_OID, typeid(Array));
            if (!members)
                continue;
            for (fwk::dtype::RepositoryObject* member : *members) {
                QVK_VERIFY(member != nullptr, fl.name(), " ARRAY is NULL");
                fwk::dtype::CollectionAttribute* pds = member->getCollectionAttribute(Array::KEY_PD);
                if (pds == nullptr)
                    continue;
                for (auto p = pds->iterator(); p.hasNext();) {
                    fwk::dtype::TupleAttribute* tuple = p.nextTuple();
                    if (tuple == nullptr)
                        continue;
                    List found = byAttr(pool->getTopLevelSystem(), tuple->getIntValue(Array::KEY_PD_DEVICE_ID),
                                        vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
                    QVK_VERIFY(found != nullptr, fl.name(), "Drive List is NULL for given drive Ref");
                    for (fwk::dtype::RepositoryObject* pd : *found)
                        drives->addElement(new fwk::dtype::StringValue(
                            strOr(pd, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR).c_str()));
                    if (mediaDrive < 0 && !found->empty()) {
                        mediaDrive = tuple->getIntValue(Array::KEY_PD_DEVICE_ID);
                        mediaArray = intOr(member, Array::KEY_ARRAY_REF, -1);
                    }
                }
            }
        }
        std::unique_ptr<Pool> copy = delta<Pool>(pool);
        copy->addAttribute(Pool::KEY_DRIVES, drives);
        VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
        if (facade != nullptr && mediaDrive >= 0 && mediaArray >= 0)
            followPoolMedia(*facade, ctrlId, static_cast<uint16_t>(mediaDrive), static_cast<uint16_t>(mediaArray), *copy);
        if (depth == 0 || depth == 1)
            setInt(copy.get(), Pool::KEY_RAID_LEVEL, raidLevel);
        if (piType == 0)
            setInt(copy.get(), Pool::KEY_PI_TYPE, 0);
        modifyRepositoryObject(copy.release());
    }
}

}  // namespace vxk::adap
