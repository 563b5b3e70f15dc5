/*
 * Fills a volume's repository object from a firmware record and later answers questions from what
 * was stored. Tables of key and offset, run by addFields and addBytes, copy most fields;
 * initializeVirtualDisk adds in between the values that need more than the record, asking the
 * repository for the controller's inventory object and the arrays, and last the controller for the
 * allowed operations. The inventory object must be in the repository first, while a span whose
 * array is not there just lacks the array's OID. getVirtualDriveStatus and one identityOf read the
 * attributes back, so changing how a key is filled can change their answers.
 */
#include "vxk/dtype/VirtualDisk.h"

#include <cstddef>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

// Rows in their fixed order; the name logicalVPDPage83 has two rows (keys 39 and 48). Keys 18 and
// 19 are stored without a row.
AttributeNameEntry const VirtualDisk::attributeNames[] = {
    {vdattr::TARGET_ID, "refTargetId"},
    {vdattr::REF_SEQ_NUM, "refSeqNum"},
    {vdattr::REF, "ref"},
    {vdattr::NAME, "name"},
    {vdattr::DEFAULT_CACHE_POLICY, "defaultCachePolicy"},
    {vdattr::ACCESS_POLICY, "accessPolicy"},
    {vdattr::DISK_CACHE_POLICY, "diskCachePolicy"},
    {vdattr::CURRENT_CACHE_POLICY, "currentCachePolicy"},
    {vdattr::NO_BGI, "noBGI"},
    {vdattr::PRL, "PRL"},
    {vdattr::RLQ, "RLQ"},
    {vdattr::SRL, "SRL"},
    {vdattr::STRIPE_SIZE, "stripeSize"},
    {vdattr::NUM_DRIVES, "numDrives"},
    {vdattr::SPAN_DEPTH, "spanDepth"},
    {vdattr::STATE, "state"},
    {vdattr::INIT_STATE, "initState"},
    {vdattr::IS_CONSISTENT, "isConsistent"},
    {vdattr::SPAN_START_BLOCK, "spanStartBlock"},
    {vdattr::SPAN_NUM_BLOCKS, "spanNumBlocks"},
    {vdattr::SPAN_ARRAY_REF, "spanArrayRef"},
    {vdattr::SPAN_ARRAY_OID, "spanArrayOID"},
    {vdattr::SPAN, "span"},
    {vdattr::SIZE, "size"},
    {vdattr::ACTIVE_CC, "activeCc"},
    {vdattr::ACTIVE_BGI, "activeBgi"},
    {vdattr::ACTIVE_FGI, "activeFgi"},
    {vdattr::ACTIVE_RECON, "activeRecon"},
    {vdattr::CC_PROGRESS, "ccProgress"},
    {vdattr::CC_ELAPSED_SECS, "ccElapsedSecs"},
    {vdattr::BGI_PROGRESS, "bgiProgress"},
    {vdattr::BGI_ELAPSED_SECS, "bgiElapsedSecs"},
    {vdattr::FGI_PROGRESS, "fgiProgress"},
    {vdattr::FGI_ELAPSED_SECS, "fgiElapsedSecs"},
    {vdattr::RECON_PROGRESS, "reconProgress"},
    {vdattr::RECON_ELAPSED_SECS, "reconElapsedSecs"},
    {vdattr::CLUSTER_OWNER_DEVICE_ID, "clusterOwnerDeviceId"},
    {vdattr::RECONSTRUCT_ACTIVE, "reconstructActive"},
    {vdattr::VPD_PAGE83, "logicalVPDPage83"},
    {vdattr::VIRTUAL_DISK_OID, "vitualDiskOid"},
    {vdattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
    {vdattr::EVENT_STRING, "eventString"},
    {vdattr::ENCRYPTION_TYPE, "encryptionType"},
    {vdattr::PI_TYPE, "PIType"},
    {vdattr::IS_SSCD, "isSSCD"},
    {vdattr::CREATION_TIME, "logicalVPDPage83"},
    {vdattr::NON_SHARED, "NonShared"},
    {vdattr::IS_VD_OWNED, "IsVDOwned"},
    {vdattr::ENABLE_HA_SHARE, "enableHAShare"},
    {vdattr::IS_SSCDEC, "isSSCDEC"},
    {vdattr::KEEL_PATH_WB_ENABLED, "KeelPathWBEnabled"},
    {vdattr::CACHE_ENABLED, "CacheEnabled"},
    {vdattr::IS_LD_CACHED, "IsLDCached"},
    {vdattr::ENABLED_ATOMICITY_TYPE, "enabledAtomicityType"},
    {vdattr::ENABLED_DLC, "enabledDLC"},
    {vdattr::PEER_HAS_NO_ACCESS, "PeerHasNoAccess"},
};
// The header declares the array without a bound, so its size can be taken only below the
// definition above; code elsewhere has to use this count.
int const VirtualDisk::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
// The ids run from 0 to 58 with 45 unused, which makes 58; keys 18 and 19 have no row, which
// leaves 56. A new row needs a new number here, or the build stops.
static_assert(sizeof(VirtualDisk::attributeNames) / sizeof(AttributeNameEntry) == 56,
              "the virtual disk table has 56 rows");

// These three are results of getVirtualDriveStatus, while ZERO to THREE are drive states it
// compares with. The two sets overlap as text: "3" is the degraded status here but the optimal
// state there, so one must not stand in for the other.
char const* const VirtualDisk::OPERATIONALSTATUS_OK = "2";
char const* const VirtualDisk::OPERATIONALSTATUS_DEGRADED = "3";
char const* const VirtualDisk::OPERATIONALSTATUS_ERROR = "6";
char const* const VirtualDisk::ZERO = "0";
char const* const VirtualDisk::ONE = "1";
char const* const VirtualDisk::TWO = "2";
char const* const VirtualDisk::THREE = "3";
char const* const VirtualDisk::DEFAULT_NAME = "StorageVolume";

namespace {

// Both macros count from the start of _QV_LD_INFO, also for fields of the nested ldConfig, so
// tables built with them must be run over the whole info record and not over its ldConfig part.
#define LD_CFG(field) (offsetof(_QV_LD_INFO, ldConfig) + offsetof(_QV_LD_CONFIG, field))
#define LD_OFF(field) offsetof(_QV_LD_INFO, field)

// The first and last rows start at the same byte: one takes the target id alone, the other the
// four bytes that begin with it. Cancelling a background initialisation hands that 32-bit
// reference to the controller.
constexpr FieldRow LD_IDENTITY[] = {
    u8Field(vdattr::TARGET_ID, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, targetId)),
    u16Field(vdattr::REF_SEQ_NUM, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, seqNum)),
    u32Field(vdattr::REF, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, targetId)),
};

// Keys 10 to 19, 44 and 47.
constexpr FieldRow LD_GEOMETRY[] = {
    u8Field(vdattr::RLQ, LD_CFG(raidLevelQualifier)),
    u8Field(vdattr::SRL, LD_CFG(secondaryRaidLevel)),
    u8Field(vdattr::STRIPE_SIZE, LD_CFG(stripeSize)),
    u8Field(vdattr::NUM_DRIVES, LD_CFG(numDrives)),
    u8Field(vdattr::SPAN_DEPTH, LD_CFG(spanDepth)),
    u8Field(vdattr::STATE, LD_CFG(state)),
    u8Field(vdattr::INIT_STATE, LD_CFG(initState)),
    u8Field(vdattr::IS_CONSISTENT, LD_CFG(isConsistent)),
    u8Field(vdattr::PINNED_CACHE, LD_CFG(configByte43)),
    u8Field(vdattr::BAD_BLOCKS, LD_CFG(configByte44)),
    u8Field(vdattr::ENCRYPTION_TYPE, LD_CFG(encryptionType)),
    u8Field(vdattr::PI_TYPE, LD_CFG(piType)),
};

// Keys 24 to 38 and 56.
constexpr FieldRow LD_PROGRESS[] = {
    u64Field(vdattr::SIZE, LD_OFF(size)),
    bitField(vdattr::ACTIVE_CC, LD_OFF(activeBits), 0),
    bitField(vdattr::ACTIVE_BGI, LD_OFF(activeBits), 1),
    bitField(vdattr::ACTIVE_FGI, LD_OFF(activeBits), 2),
    bitField(vdattr::ACTIVE_RECON, LD_OFF(activeBits), 3),
    u16Field(vdattr::CC_PROGRESS, LD_OFF(progress) + 0),
    u16Field(vdattr::CC_ELAPSED_SECS, LD_OFF(progress) + 2),
    u16Field(vdattr::BGI_PROGRESS, LD_OFF(progress) + 4),
    u16Field(vdattr::BGI_ELAPSED_SECS, LD_OFF(progress) + 6),
    u16Field(vdattr::FGI_PROGRESS, LD_OFF(progress) + 8),
    u16Field(vdattr::FGI_ELAPSED_SECS, LD_OFF(progress) + 10),
    u16Field(vdattr::RECON_PROGRESS, LD_OFF(progress) + 12),
    u16Field(vdattr::RECON_ELAPSED_SECS, LD_OFF(progress) + 14),
    u16Field(vdattr::CLUSTER_OWNER_DEVICE_ID, LD_OFF(clusterOwnerDeviceId)),
    u8Field(vdattr::RECONSTRUCT_ACTIVE, LD_OFF(reconstructActive)),
};
// The identifier starts at byte 8 of the page and the creation time at byte 16, so the time is
// bytes 8 to 11 of the identifier (16 - 8 = 8). identityOf takes row 0 by position, so the
// identifier must stay first.
constexpr BytesRow LD_VPD[] = {
    {vdattr::VPD_PAGE83, LD_OFF(ldVpdPage83) + 8, 16},
    {vdattr::CREATION_TIME, LD_OFF(ldVpdPage83) + 16, 4},
};
constexpr FieldRow LD_FLAGS[] = {
    bitField(vdattr::PEER_HAS_NO_ACCESS, LD_OFF(ownerBits), 3),
    bitField(vdattr::IS_VD_OWNED, LD_OFF(ownerBits), 2),
    bitField(vdattr::ENABLE_HA_SHARE, LD_OFF(ldFeatureBits), 3),
    bitField(vdattr::KEEL_PATH_WB_ENABLED, LD_CFG(pathBits), 0),
};

#undef LD_OFF
#undef LD_CFG


// The properties' keys but the name.
constexpr FieldRow LD_PROPERTIES[] = {
    u8Field(vdattr::DEFAULT_CACHE_POLICY, offsetof(_QV_LD_PROPERTIES, defaultCachePolicy)),
    u8Field(vdattr::ACCESS_POLICY, offsetof(_QV_LD_PROPERTIES, accessPolicy)),
    u8Field(vdattr::DISK_CACHE_POLICY, offsetof(_QV_LD_PROPERTIES, diskCachePolicy)),
    u8Field(vdattr::CURRENT_CACHE_POLICY, offsetof(_QV_LD_PROPERTIES, currentCachePolicy)),
    u8Field(vdattr::NO_BGI, offsetof(_QV_LD_PROPERTIES, noBGI)),
    bitField(vdattr::NON_SHARED, offsetof(_QV_LD_PROPERTIES, haBits), 2),
    bitsField(vdattr::ENABLED_ATOMICITY_TYPE, offsetof(_QV_LD_PROPERTIES, atomicBits), 0, 2),
    bitField(vdattr::ENABLED_DLC, offsetof(_QV_LD_PROPERTIES, atomicBits), 2),
};

// Elements of one span row.
constexpr FieldRow SPAN_ROW[] = {
    u64Field(VirtualDisk::KEY_SPAN_START_BLOCK, offsetof(_QV_LD_SPAN, startBlock)),
    u64Field(VirtualDisk::KEY_SPAN_NUM_BLOCKS, offsetof(_QV_LD_SPAN, numBlocks)),
    u16Field(VirtualDisk::KEY_SPAN_ARRAY_REF, offsetof(_QV_LD_SPAN, arrayRef)),
};

// SSD-cache role (byte 47): 1 cache volume, 2 the kind stored as isSSCDEC.
constexpr uint8_t SSCD_ROLE_CACHE = 1;
constexpr uint8_t SSCD_ROLE_CACHE_EC = 2;

// Primary RAID levels as the firmware gives and as the object stores them.
constexpr long long LD_PRL_RAID1 = 1;
constexpr long long LD_PRL_RAID1_ALIAS = 17;  // stored as 1
constexpr long long LD_PRL_RAID1E = 18;

// Both bits of the allowed operations make the cache attributes 1.
constexpr uint32_t LD_OPS_CACHE_BIT = 1u << 14;
// The mask is 0x02004000. It has to be compared for equality after the AND, since a test for
// non-zero would accept either bit alone.
constexpr uint32_t LD_OPS_CACHE_BITS = LD_OPS_CACHE_BIT | (1u << 25);

}  // namespace

namespace {

// The identity text of volume `target`: its 16-byte identifier in hexadecimal digits when it has a
// non-zero one (`identifier` may be null), else its sequence number.
std::string identityText(long long target, unsigned char const* identifier, size_t length, long long sequence) {
    bool named = false;
    // The null test comes first, so a missing identifier is never read. An identifier of zero
    // bytes counts as missing, because it could not tell apart two drives made on the same target
    // id.
    for (size_t i = 0; identifier != nullptr && i < length; ++i) named = named || identifier[i] != 0;
    // The separator keeps the two forms distinct: target 5 with sequence number 12 gives "5#12",
    // while an identifier that starts with the bytes 60 0A gives "5:600A" and 28 more digits.
    std::string text = std::to_string(target) + (named ? ":" : "#");
    if (!named) return text + std::to_string(sequence);
    static char const DIGITS[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        // Both halves of the byte are written, the high one first, so 0x0A becomes "0A" and no
        // leading zero is lost.
        text += DIGITS[identifier[i] >> 4];
        text += DIGITS[identifier[i] & 0x0F];
    }
    return text;
}

}  // namespace

// Takes the bytes through the table row that also fills VPD_PAGE83, so a record and the volume
// filled from it give the same text. Reading them from another place would make an unchanged drive
// look like a new one.
std::string VirtualDisk::identityOf(_QV_LD_INFO const& info) {
    BytesRow const& row = LD_VPD[0];
    // The 8 and 16 repeat the offset and length in row 0 of LD_VPD and must be changed together
    // with them, or the check no longer covers the bytes that are read.
    static_assert(sizeof(_QV_LD_INFO) >= offsetof(_QV_LD_INFO, ldVpdPage83) + 8 + 16, "the identifier lies in the record");
    auto const* bytes = reinterpret_cast<unsigned char const*>(&info) + row.offset;
    return identityText(info.ldConfig.properties.targetId, bytes, row.length, info.ldConfig.properties.seqNum);
}

// Target id and sequence number must both be present as integers, even when the identifier would
// decide, else the result is empty. A missing identifier only leads to the sequence number form.
// Empty means that the identity is unknown, so two empty texts do not show the same drive.
std::string VirtualDisk::identityOf(fwk::dtype::RepositoryObject& volume) {
    auto* target = dynamic_cast<fwk::dtype::ValueAttribute*>(volume.getAttribute(KEY_TARGET_ID));
    auto* sequence = dynamic_cast<fwk::dtype::ValueAttribute*>(volume.getAttribute(vdattr::REF_SEQ_NUM));
    auto* identifier = dynamic_cast<fwk::dtype::ValueAttribute*>(volume.getAttribute(vdattr::VPD_PAGE83));
    if (target == nullptr || sequence == nullptr || target->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER ||
        sequence->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER)
        return std::string();
    unsigned char const* bytes = identifier == nullptr ? nullptr : identifier->getStrPointer();
    // A negative length becomes 0 before the cast, which would otherwise turn it into a huge size;
    // with length 0 the identifier counts as missing.
    size_t const length = bytes == nullptr || identifier->getStrLen() < 0 ? 0 : static_cast<size_t>(identifier->getStrLen());
    return identityText(target->getIntValue(), bytes, length, sequence->getIntValue());
}

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, system) {}

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_LD_INFO& info)
    : StorageComponent(oid, system) {
    // The base class is complete at this point, so the filling can already use getOID and
    // getTopLevelSystem.
    initializeVirtualDisk(info);
}

VirtualDisk::~VirtualDisk() = default;

void VirtualDisk::initializeVirtualDiskProperties(_QV_LD_PROPERTIES& properties) {
    std::string const name = computl::Util::fieldText(properties.name, sizeof(properties.name));
    addAttribute(KEY_NAME, computl::Util::makeStringValue(name.empty() ? DEFAULT_NAME : name.c_str()));
    // The offsets in this table count from the start of the properties and not of the info record,
    // which is why the method can run on properties alone.
    addFields(*this, properties, LD_PROPERTIES);
}

void VirtualDisk::initializeVirtualDisk(_QV_LD_INFO& info) {
    env::FunctionLogger fl("VirtualDisk::initializeVirtualDisk");
    _QV_LD_CONFIG const& config = info.ldConfig;

    // 1. Identity and properties.
    addAttribute(KEY_VIRTUAL_DISK_OID, computl::Util::makeOidStringValue(getOID()));
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, systemOidValue(*this));
    addFields(*this, info, LD_IDENTITY);
    initializeVirtualDiskProperties(info.ldConfig.properties);

    // 2. Primary RAID level. Controllers outside the RAID controller line report RAID 1E as
    // RAID 1 over more than two drives, unless they treat 1E as 10.
    auto* controller = dynamic_cast<InternalController*>(getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, fl.name(), "internal Controller Object is NULL");
    uint32_t const controllerId = controller->getControllerId();
    Controller* inventory = nullptr;
    {
        fwk::dtype::ValueAttribute const wanted(static_cast<long long>(controllerId));
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            wanted, Controller::KEY_CONTROLLER_ID, typeid(Controller)));
        // The list is freed at the end of this block but the pointer is used until the end of the
        // method, so the object must belong to the repository and not to the list. A null or empty
        // list leaves the pointer null for the check below.
        if (found != nullptr && !found->empty()) inventory = dynamic_cast<Controller*>(found->front());
    }
    QVK_VERIFY(inventory != nullptr, fl.name(), "controller Object is NULL");
    long long level = config.primaryRaidLevel;
    // The alias is folded first so that it takes part in the next test as well. Where
    // isQVController is false, 17 with four drives becomes 1 and then 18 if TREAT_R1E_AS_R10 is 0;
    // with two drives, or with that attribute non-zero, it stays 1.
    if (level == LD_PRL_RAID1_ALIAS) level = LD_PRL_RAID1;
    if (level == LD_PRL_RAID1 && !controller->isQVController()) {
        bool const moreThanTwo = config.numDrives > 2;
        bool const asRaid1E = moreThanTwo && inventory->getValueAttributeInt(ctrlattr::TREAT_R1E_AS_R10) == 0;
        level = asRaid1E ? LD_PRL_RAID1E : LD_PRL_RAID1;
    }
    addInt(*this, KEY_PRL, level);

    // 3. Geometry, state and SSD-cache role.
    addFields(*this, info, LD_GEOMETRY);
    // Role 1 gives isSSCD 1 and isSSCDEC 0, role 2 gives 1 for both and any other value 0 for
    // both, so isSSCDEC is never 1 alone.
    addInt(*this, KEY_IS_SSCD, config.sscdType == SSCD_ROLE_CACHE || config.sscdType == SSCD_ROLE_CACHE_EC ? 1 : 0);
    addInt(*this, KEY_IS_SSCDEC, config.sscdType == SSCD_ROLE_CACHE_EC ? 1 : 0);

    // 4. Span rows, each naming the array object it lies on. The record holds eight spans. The
    // arrays are found by their reference through the attribute index (not by walking every
    // array of the controller, which made each volume's refresh grow with the arrays).
    {
        auto* spans = new fwk::dtype::CollectionAttribute();
        // The collection joins the object while still empty, and each row joins the collection
        // before its array is looked up, so a failed check in the loop leaves no loose pointer
        // here. A span depth of 0 still stores the attribute, without rows.
        addAttribute(KEY_SPAN, spans);
        // A depth of 12 gives eight rows, which keeps span[i] inside the record; the spanDepth
        // attribute filled above is not clamped and keeps the 12.
        for (uint32_t i = 0; i < clampedCount(config.spanDepth, QV_MAX_SPANS); ++i) {
            fwk::dtype::TupleAttribute* row = fieldsTuple(config.span[i], SPAN_ROW);
            spans->addElement(row);
            fwk::dtype::IntegralValue const ref(static_cast<long long>(config.span[i].arrayRef));
            // The search is given this volume's own system, because arrays are matched by number
            // alone and another controller's array can carry the same one.
            std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                getTopLevelSystem(), ref, Array::KEY_ARRAY_REF, typeid(Array)));
            if (arrays == nullptr) continue;
            for (fwk::dtype::RepositoryObject* object : *arrays) {
                auto* array = dynamic_cast<Array*>(object);
                QVK_VERIFY(array != nullptr, fl.name(), "tarrayComp Object is NULL");
                if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == config.span[i].arrayRef)
                    row->addElement(KEY_SPAN_ARRAY_OID, computl::Util::makeOidStringValue(array->getOID()));
            }
        }
    }

    // 5. Size, progress, identifiers and flags.
    addFields(*this, info, LD_PROGRESS);
    addBytes(*this, info, LD_VPD);
    addAttribute(vdattr::EVENT_STRING, computl::Util::makeStringValue(""));
    addFields(*this, info, LD_FLAGS);

    // 6. Cache attributes from the allowed operations.
    uint32_t allowedOps = 0;
    // A failure here is traced and not thrown. Anything placed after the return is lost in that
    // case, so attributes that do not depend on the allowed operations belong above this step.
    if (controller->getAllowedOperationsonLD(allowedOps, config.properties.targetId) != 0) {
        env::Trace::traceErrorFormat("%s: getAllowedOperationsonLD() failed!", fl.name());
        return;
    }
    env::Trace::traceDebugFormat("%s: cacheEnabled = %d", fl.name(), (allowedOps & LD_OPS_CACHE_BIT) != 0 ? 1 : 0);
    bool const cacheBits = (allowedOps & LD_OPS_CACHE_BITS) == LD_OPS_CACHE_BITS;
    addInt(*this, KEY_CACHE_ENABLED, cacheBits ? 1 : 0);
    bool const isCacheVolume = config.sscdType == SSCD_ROLE_CACHE || config.sscdType == SSCD_ROLE_CACHE_EC;
    long long const cacheSize = inventory->getValueAttributeInt(ctrlattr::CURRENT_SSC_SIZE);
    // A cache volume can have cacheEnabled 1 but never counts as cached itself. Another volume
    // needs both operation bits and a non-zero cache size on the controller; both bits with size 0
    // give 0.
    bool const cached = !isCacheVolume && cacheBits && cacheSize != 0;
    addInt(*this, KEY_IS_LD_CACHED, cached ? 1 : 0);
    env::Trace::traceDebugFormat(cached ? "%s: isLDCached = 1" : "%s: isLDCached = 0", fl.name());
}

std::string VirtualDisk::getVirtualDriveStatus(fwk::dtype::RepositoryObject* controller) {
    env::FunctionLogger fl("VirtualDisk::getVirtualDriveStatus");
    std::string const systemOid = controller->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    fwk::dtype::ValueAttribute const wanted(systemOid.c_str());
    // Controller and volumes are matched by the text of the system OID, which the filling stores
    // in the volume under the same key as is searched here.
    std::unique_ptr<fwk::rep::RepositoryObjectList> disks(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, KEY_TOP_LEVEL_SYSTEM_OID, typeid(VirtualDisk)));
    // A null list is an error, while an empty one passes and ends as "2".
    QVK_VERIFY(disks != nullptr, fl.name(), "virtual drive list is NULL");

    std::string result = OPERATIONALSTATUS_OK;
    bool degraded = false;
    for (fwk::dtype::RepositoryObject* object : *disks) {
        auto* disk = dynamic_cast<VirtualDisk*>(object);
        QVK_VERIFY(disk != nullptr, fl.name(), "VirtualDisk Object is NULL");
        std::string const state = disk->getValueAttributeIntStr(KEY_STATE);
        if (state == THREE) {
            if (!degraded) result = OPERATIONALSTATUS_OK;
        } else if (state == ONE || state == TWO) {
            // Only remembered for now, because an offline drive later in the list must still win.
            // The states 3, 1, 3 end as "3" after the loop; a state other than the four is passed
            // over.
            degraded = true;
        } else if (state == ZERO) {
            result = OPERATIONALSTATUS_ERROR;
            // Without this reset the line after the loop would replace "6" by "3" whenever a
            // degraded drive came before the offline one, as with the states 2, 0.
            degraded = false;
            break;
        }
    }
    if (degraded) result = OPERATIONALSTATUS_DEGRADED;
    return result;
}

}  // namespace vxk::dtype
