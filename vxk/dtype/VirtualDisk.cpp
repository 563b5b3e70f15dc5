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
    {0, "refTargetId"},
    {1, "refSeqNum"},
    {2, "ref"},
    {3, "name"},
    {4, "defaultCachePolicy"},
    {5, "accessPolicy"},
    {6, "diskCachePolicy"},
    {7, "currentCachePolicy"},
    {8, "noBGI"},
    {9, "PRL"},
    {10, "RLQ"},
    {11, "SRL"},
    {12, "stripeSize"},
    {13, "numDrives"},
    {14, "spanDepth"},
    {15, "state"},
    {16, "initState"},
    {17, "isConsistent"},
    {20, "spanStartBlock"},
    {21, "spanNumBlocks"},
    {22, "spanArrayRef"},
    {43, "spanArrayOID"},
    {23, "span"},
    {24, "size"},
    {25, "activeCc"},
    {26, "activeBgi"},
    {27, "activeFgi"},
    {28, "activeRecon"},
    {29, "ccProgress"},
    {30, "ccElapsedSecs"},
    {31, "bgiProgress"},
    {32, "bgiElapsedSecs"},
    {33, "fgiProgress"},
    {34, "fgiElapsedSecs"},
    {35, "reconProgress"},
    {36, "reconElapsedSecs"},
    {37, "clusterOwnerDeviceId"},
    {38, "reconstructActive"},
    {39, "logicalVPDPage83"},
    {40, "vitualDiskOid"},
    {41, "topLevelSystemOid"},
    {42, "eventString"},
    {44, "encryptionType"},
    {47, "PIType"},
    {46, "isSSCD"},
    {48, "logicalVPDPage83"},
    {49, "NonShared"},
    {50, "IsVDOwned"},
    {51, "enableHAShare"},
    {52, "isSSCDEC"},
    {53, "KeelPathWBEnabled"},
    {54, "CacheEnabled"},
    {55, "IsLDCached"},
    {57, "enabledAtomicityType"},
    {58, "enabledDLC"},
    {56, "PeerHasNoAccess"},
};
int const VirtualDisk::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(VirtualDisk::attributeNames) / sizeof(AttributeNameEntry) == 56,
              "the virtual disk table has 56 rows");

char const* const VirtualDisk::OPERATIONALSTATUS_OK = "2";
char const* const VirtualDisk::OPERATIONALSTATUS_DEGRADED = "3";
char const* const VirtualDisk::OPERATIONALSTATUS_ERROR = "6";
char const* const VirtualDisk::ZERO = "0";
char const* const VirtualDisk::ONE = "1";
char const* const VirtualDisk::TWO = "2";
char const* const VirtualDisk::THREE = "3";
char const* const VirtualDisk::DEFAULT_NAME = "StorageVolume";

namespace {

#define LD_CFG(field) (offsetof(_QV_LD_INFO, ldConfig) + offsetof(_QV_LD_CONFIG, field))
#define LD_OFF(field) offsetof(_QV_LD_INFO, field)

constexpr FieldRow LD_IDENTITY[] = {
    u8Field(0, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, targetId)),
    u16Field(1, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, seqNum)),
    u32Field(2, LD_CFG(properties) + offsetof(_QV_LD_PROPERTIES, targetId)),
};

// Keys 10 to 19, 44 and 47.
constexpr FieldRow LD_GEOMETRY[] = {
    u8Field(10, LD_CFG(raidLevelQualifier)),
    u8Field(11, LD_CFG(secondaryRaidLevel)),
    u8Field(12, LD_CFG(stripeSize)),
    u8Field(13, LD_CFG(numDrives)),
    u8Field(14, LD_CFG(spanDepth)),
    u8Field(15, LD_CFG(state)),
    u8Field(16, LD_CFG(initState)),
    u8Field(17, LD_CFG(isConsistent)),
    u8Field(18, LD_CFG(configByte43)),
    u8Field(19, LD_CFG(configByte44)),
    u8Field(44, LD_CFG(encryptionType)),
    u8Field(47, LD_CFG(piType)),
};

// Keys 24 to 38 and 56.
constexpr FieldRow LD_PROGRESS[] = {
    u64Field(24, LD_OFF(size)),
    bitField(25, LD_OFF(activeBits), 0),
    bitField(26, LD_OFF(activeBits), 1),
    bitField(27, LD_OFF(activeBits), 2),
    bitField(28, LD_OFF(activeBits), 3),
    u16Field(29, LD_OFF(progress) + 0),
    u16Field(30, LD_OFF(progress) + 2),
    u16Field(31, LD_OFF(progress) + 4),
    u16Field(32, LD_OFF(progress) + 6),
    u16Field(33, LD_OFF(progress) + 8),
    u16Field(34, LD_OFF(progress) + 10),
    u16Field(35, LD_OFF(progress) + 12),
    u16Field(36, LD_OFF(progress) + 14),
    u16Field(37, LD_OFF(clusterOwnerDeviceId)),
    u8Field(38, LD_OFF(reconstructActive)),
};
constexpr BytesRow LD_VPD[] = {
    {39, LD_OFF(ldVpdPage83) + 8, 16},
    {48, LD_OFF(ldVpdPage83) + 16, 4},
};
constexpr FieldRow LD_FLAGS[] = {
    bitField(56, LD_OFF(ownerBits), 3),
    bitField(50, LD_OFF(ownerBits), 2),
    bitField(51, LD_OFF(ldFeatureBits), 3),
    bitField(53, LD_CFG(pathBits), 0),
};

#undef LD_OFF
#undef LD_CFG


// The properties' keys but the name.
constexpr FieldRow LD_PROPERTIES[] = {
    u8Field(4, offsetof(_QV_LD_PROPERTIES, defaultCachePolicy)),
    u8Field(5, offsetof(_QV_LD_PROPERTIES, accessPolicy)),
    u8Field(6, offsetof(_QV_LD_PROPERTIES, diskCachePolicy)),
    u8Field(7, offsetof(_QV_LD_PROPERTIES, currentCachePolicy)),
    u8Field(8, offsetof(_QV_LD_PROPERTIES, noBGI)),
    bitField(49, offsetof(_QV_LD_PROPERTIES, haBits), 2),
    bitsField(57, offsetof(_QV_LD_PROPERTIES, atomicBits), 0, 2),
    bitField(58, offsetof(_QV_LD_PROPERTIES, atomicBits), 2),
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

// Controller inventory keys read here.
constexpr int CONTROLLER_KEY_TREAT_R1E_AS_R10 = 188;
constexpr int CONTROLLER_KEY_CURRENT_SSC_SIZE = 261;

// Both bits of the allowed operations make the cache attributes 1.
constexpr uint32_t LD_OPS_CACHE_BIT = 1u << 14;
constexpr uint32_t LD_OPS_CACHE_BITS = LD_OPS_CACHE_BIT | (1u << 25);

}  // namespace

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, system) {}

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

VirtualDisk::VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_LD_INFO& info)
    : StorageComponent(oid, system) {
    initializeVirtualDisk(info);
}

VirtualDisk::~VirtualDisk() = default;

void VirtualDisk::initializeVirtualDiskProperties(_QV_LD_PROPERTIES& properties) {
    std::string const name = computl::Util::fieldText(properties.name, sizeof(properties.name));
    addAttribute(KEY_NAME, computl::Util::makeStringValue(name.empty() ? DEFAULT_NAME : name.c_str()));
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
        if (found != nullptr && !found->empty()) inventory = dynamic_cast<Controller*>(found->front());
    }
    QVK_VERIFY(inventory != nullptr, fl.name(), "controller Object is NULL");
    long long level = config.primaryRaidLevel;
    if (level == LD_PRL_RAID1_ALIAS) level = LD_PRL_RAID1;
    if (level == LD_PRL_RAID1 && !controller->isQVController()) {
        bool const moreThanTwo = config.numDrives > 2;
        bool const asRaid1E = moreThanTwo && inventory->getValueAttributeInt(CONTROLLER_KEY_TREAT_R1E_AS_R10) == 0;
        level = asRaid1E ? LD_PRL_RAID1E : LD_PRL_RAID1;
    }
    addInt(*this, KEY_PRL, level);

    // 3. Geometry, state and SSD-cache role.
    addFields(*this, info, LD_GEOMETRY);
    addInt(*this, KEY_IS_SSCD, config.sscdType == SSCD_ROLE_CACHE || config.sscdType == SSCD_ROLE_CACHE_EC ? 1 : 0);
    addInt(*this, KEY_IS_SSCDEC, config.sscdType == SSCD_ROLE_CACHE_EC ? 1 : 0);

    // 4. Span rows, each naming the array object it lies on. The record holds eight spans. The
    // arrays are found by their reference through the attribute index (not by walking every
    // array of the controller, which made each volume's refresh grow with the arrays).
    {
        auto* spans = new fwk::dtype::CollectionAttribute();
        addAttribute(KEY_SPAN, spans);
        for (uint32_t i = 0; i < clampedCount(config.spanDepth, QV_MAX_SPANS); ++i) {
            fwk::dtype::TupleAttribute* row = fieldsTuple(config.span[i], SPAN_ROW);
            spans->addElement(row);
            fwk::dtype::IntegralValue const ref(static_cast<long long>(config.span[i].arrayRef));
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
    if (controller->getAllowedOperationsonLD(allowedOps, config.properties.targetId) != 0) {
        env::Trace::traceErrorFormat("%s: getAllowedOperationsonLD() failed!", fl.name());
        return;
    }
    env::Trace::traceDebugFormat("%s: cacheEnabled = %d", fl.name(), (allowedOps & LD_OPS_CACHE_BIT) != 0 ? 1 : 0);
    bool const cacheBits = (allowedOps & LD_OPS_CACHE_BITS) == LD_OPS_CACHE_BITS;
    addInt(*this, KEY_CACHE_ENABLED, cacheBits ? 1 : 0);
    bool const isCacheVolume = config.sscdType == SSCD_ROLE_CACHE || config.sscdType == SSCD_ROLE_CACHE_EC;
    long long const cacheSize = inventory->getValueAttributeInt(CONTROLLER_KEY_CURRENT_SSC_SIZE);
    bool const cached = !isCacheVolume && cacheBits && cacheSize != 0;
    addInt(*this, KEY_IS_LD_CACHED, cached ? 1 : 0);
    env::Trace::traceDebugFormat(cached ? "%s: isLDCached = 1" : "%s: isLDCached = 0", fl.name());
}

std::string VirtualDisk::getVirtualDriveStatus(fwk::dtype::RepositoryObject* controller) {
    env::FunctionLogger fl("VirtualDisk::getVirtualDriveStatus");
    std::string const systemOid = controller->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    fwk::dtype::ValueAttribute const wanted(systemOid.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> disks(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, KEY_TOP_LEVEL_SYSTEM_OID, typeid(VirtualDisk)));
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
            degraded = true;
        } else if (state == ZERO) {
            result = OPERATIONALSTATUS_ERROR;
            degraded = false;
            break;
        }
    }
    if (degraded) result = OPERATIONALSTATUS_DEGRADED;
    return result;
}

}  // namespace vxk::dtype
