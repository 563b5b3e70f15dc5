/*
 * Describes the storage extent of each disk: a drive is found by enumeration, by key or through
 * its pool, extentOf() turns it into an ExtentView, and the row tables show that view. To place a
 * drive, extentOf() asks which array and which pool hold it, and the answers come from
 * per-controller maps kept between requests, with a walk over the stored objects as fallback.
 * Controller values are worked out once per request. Spare events describe the same extent twice,
 * with and without the spare, and deliver the difference.
 */
#include "cim/prov/smi13/dod/diskdrivelite/DiskExtentProvider.h"

#include "cim/adap/CimException.h"
#include "env/Lasting.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/Request.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::diskdrivelite {

// Texts of this class only. Qualified at every use, so that no other provider's source (they
// share unity batches) picks "_QuorvanHBA" up in place of the header's "QuorvanHBA".
namespace extenttext {
// This text carries its own underscore, so it is appended directly to the vendor string, while the
// other class words need UNDERSCORE put in between.
const char* const QUORVANHBA = "_QuorvanHBA";
// The numeric texts here are ExtentStatus values that extentOf() picks by firmware state: state 20
// gives "11", state 2 gives "13", and this one is used when the state is none of 20, 64 and 2.
const char* const NONE_NOT_APPLICABLE = "2";
const char* const SPARE_IN_USE = "13";
const char* const REBUILD_IN_PROGRESS = "11";
const char* const STORAGE_POOL = "Storage Pool";
} // namespace extenttext

namespace {

// Suffix of the parent (primordial) pool id by the controller's three mix settings, the drive's
// media (0 HDD, 1 SSD, 2 DFF) and interface (2 SAS, 3 SATA); "" when the row names none.
std::string extentParentSuffix(bool ssdHddMix, bool ssdMix, bool mix, long long media, long long intf) {
    // The combinations are tested from the clearest to the narrowest, and later tests rely on the
    // earlier returns. With all three settings on, drives of any media and interface share one
    // parent, so neither is looked at.
    if (ssdHddMix && ssdMix && mix)
        return "Global";
    // With no mixing allowed, media and interface both split the pools: a SAS hard disk gives
    // "SASHDD" and a SATA solid-state drive "SATASSD". DFF media is named without its interface.
    if (!ssdHddMix && !ssdMix && !mix) {
        if (media == 0)
            return intf == 2 ? "SASHDD" : intf == 3 ? "SATAHDD" : "";
        if (media == 1)
            return intf == 2 ? "SASSSD" : intf == 3 ? "SATASSD" : "";
        return media == 2 ? "DFF" : "";
    }
    // ssdHddMix is not tested, so this covers the setting being on or off. Hard disks of both
    // interfaces share "HDD", while solid-state drives stay split, as in "SASSSD" for media 1 with
    // interface 2.
    if (!ssdMix && mix) {
        if (media == 0)
            return "HDD";
        if (media == 1)
            return intf == 2 ? "SASSSD" : intf == 3 ? "SATASSD" : "";
        return media == 2 ? "DFF" : "";
    }
    // The mirror of the case above: solid-state drives share "SSD" whatever their interface, and
    // hard disks are split into "SASHDD" and "SATAHDD".
    if (ssdMix && !mix) {
        if (media == 1)
            return "SSD";
        if (media == 0)
            return intf == 2 ? "SASHDD" : intf == 3 ? "SATAHDD" : "";
        return "";
    }
    // Two combinations are left at this point, ssdMix with mix but without ssdHddMix, and
    // ssdHddMix alone. The first separates drives by media and ignores the interface.
    if (!ssdHddMix && ssdMix && mix)
        return media == 0 ? "HDD" : media == 1 ? "SSD" : "";
    // Only the SSD/HDD mix is allowed.
    if (intf == 2)
        return "SAS";
    return intf == 3 && media != 1 ? "SATA" : "";
}

// Applies to one drive the test that all() and allOf() put into their queries, so event handling
// and relatedBy() accept the same device type as an enumeration.
bool extentIsDisk(fwk::dtype::RepositoryObject* drive) {
    return drive->getValueAttributeInt(pdattr::SCSI_DEV_TYPE) == DEVICE_TYPE_DISK;
}

// Where a controller's drives sit, read once and kept between requests until a commit
// (kit::KeptValues) instead of walking every array or pool of the controller for each extent. Each
// map names, per device id or drive descriptor, the first array or pool in the controller's
// listing order that holds it, as the walk finds it, by its OID, with the texts an extent shows
// of it (`read` false when one of them cannot be read: the request then resolves the OID and
// reads the object, failing as it always did). The reading stops at the first array or pool
// whose members cannot be read (`complete` false): an extent not placed before it is then walked
// for as before, and fails there as it always did.
struct PlacedArray {
    // An id is kept, not a pointer, because the entry outlives the request that built it; it is
    // resolved again when the texts could not be read.
    fwk::dtype::OID oid;
    bool read = false;
    std::string ref, poolOid;  // the array's reference and pool OID texts
};

struct ExtentArrayPlaces {
    std::vector<PlacedArray> arrays;
    // An index stays valid while the vector grows, where a pointer to an element would be lost on
    // reallocation.
    std::unordered_map<long long, std::size_t> firstOf;  // device id -> index into arrays
    bool complete = true;
};

struct PlacedPool {
    fwk::dtype::OID oid;
    bool read = false;
    std::string poolOid;  // the pool's OID text
};

struct ExtentPoolPlaces {
    // False differs from an empty list: it makes poolHoldingDrive() list the pools again and raise
    // an error if that fails too, while a listed controller with no pools simply holds no drive.
    bool listed = false;  // the controller's pools could be listed
    std::vector<PlacedPool> pools;
    std::unordered_map<std::string, std::size_t> firstOf;  // drive descriptor -> index into pools
    bool complete = true;
};

// A single store for all requests, created on the first call and keyed by the controller's OID, so
// the places of one controller never answer for another.
cim::prov::kit::KeptValues<fwk::dtype::OID, ExtentArrayPlaces>& keptArrayPlaces() {
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<fwk::dtype::OID, ExtentArrayPlaces>>();
    return kept;
}

cim::prov::kit::KeptValues<fwk::dtype::OID, ExtentPoolPlaces>& keptPoolPlaces() {
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<fwk::dtype::OID, ExtentPoolPlaces>>();
    return kept;
}

// Builds the value that keptArrayPlaces() stores. A failure on one array does not leave this
// function: what was gathered before it stays usable, and `complete` tells the reader that absence
// from the map proves nothing.
ExtentArrayPlaces extentArraysOf(vxk::dtype::InternalController* controller) {
    ExtentArrayPlaces places;
    ObjectList arrays =
        ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Array)));
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        try {
            // An object that is not an Array and an array without a member collection are handled
            // alike, as the point where reading stops.
            fwk::dtype::CollectionAttribute* members = dynamic_cast<vxk::dtype::Array*>(array) == nullptr
                                                           ? nullptr
                                                           : array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
            if (members == nullptr) {
                places.complete = false;
                break;
            }
            PlacedArray placed;
            placed.oid = array->getOID();
            {
                // The inner block limits the hold on the array to these two reads and ends it
                // before the members are walked.
                fwk::dtype::RepositoryObject::ScalarReads reads(*array);
                std::optional<std::string> ref = textIfScalar(reads, vxk::dtype::Array::KEY_ARRAY_REF);
                std::optional<std::string> poolOid = textIfScalar(reads, vxk::dtype::Array::KEY_POOL_OID);
                // Both texts or neither: with one missing, the entry still records where the drive
                // sits, but its texts must come from the object.
                placed.read = ref && poolOid;
                if (placed.read) {
                    placed.ref = std::move(*ref);
                    placed.poolOid = std::move(*poolOid);
                }
            }
            // The array is stored before its members are walked, because the map entries use the
            // index of the last element. If the walk then throws, the members already recorded
            // remain correctly placed.
            places.arrays.push_back(std::move(placed));
            fwk::dtype::CollectionIterator member = members->iterator();
            while (member.hasNext()) {
                fwk::dtype::TupleAttribute* row = member.nextTuple();
                // emplace() does not replace an existing key, so a device id named by two arrays
                // keeps the first, which is the one a walk in listing order would return.
                if (row != nullptr)
                    places.firstOf.emplace(row->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID),
                                           places.arrays.size() - 1);
            }
        } catch (...) {
            places.complete = false;
            break;
        }
    }
    return places;
}

// Same scheme as for arrays, but keyed by drive descriptor, since a pool's list names its drives
// by descriptor text and not by device id.
ExtentPoolPlaces extentPoolsOf(vxk::dtype::InternalController* controller) {
    ExtentPoolPlaces places;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
    if (pools == nullptr)
        return places;
    places.listed = true;
    for (fwk::dtype::RepositoryObject* pool : *pools) {
        try {
            fwk::dtype::CollectionAttribute* drives = dynamic_cast<vxk::dtype::Pool*>(pool) == nullptr
                                                          ? nullptr
                                                          : pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
            if (drives == nullptr) {
                places.complete = false;
                break;
            }
            PlacedPool placed;
            placed.oid = pool->getOID();
            {
                fwk::dtype::RepositoryObject::ScalarReads reads(*pool);
                std::optional<std::string> poolOid = textIfScalar(reads, vxk::dtype::Pool::KEY_POOL_OID);
                // Records whether the text was there; when false, the empty poolOid beside it is a
                // filler and must not be shown.
                placed.read = poolOid.has_value();
                placed.poolOid = std::move(poolOid).value_or(std::string());
            }
            places.pools.push_back(std::move(placed));
            fwk::dtype::CollectionIterator it = drives->iterator();
            while (it.hasNext()) {
                fwk::dtype::ValueAttribute* value = it.nextValue();
                // As with arrays, the first pool that names a descriptor keeps it.
                if (value != nullptr)
                    places.firstOf.emplace(value->getStrValue(false), places.pools.size() - 1);
            }
        } catch (...) {
            places.complete = false;
            break;
        }
    }
    return places;
}

// The reference and pool OID texts of an array, read from the object.
void arrayTexts(fwk::dtype::RepositoryObject* array, std::string& ref, std::string& poolOid) {
    ref = array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_REF);
    poolOid = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
}

// The reference and pool OID texts of the first array of `controller` whose drive rows name
// `deviceId`, into `ref` and `poolOid`; false when none does.
bool arrayHoldingDevice(vxk::dtype::InternalController* controller, long long deviceId, const char* context,
                        std::string& ref, std::string& poolOid) {
    // The shared pointer keeps this set of places alive for the whole call, even if the store lets
    // go of it in the meantime.
    std::shared_ptr<const ExtentArrayPlaces> const places =
        keptArrayPlaces().get(controller->getOID(), [controller]() { return extentArraysOf(controller); });
    auto const found = places->firstOf.find(deviceId);
    if (found != places->firstOf.end()) {
        PlacedArray const& placed = places->arrays[found->second];
        if (placed.read) {
            ref = placed.ref;
            poolOid = placed.poolOid;
            return true;
        }
        // Reached when the array is known but its texts were not readable. If the OID no longer
        // resolves, control falls through to the walk below instead of reporting that no array
        // holds the drive.
        if (fwk::dtype::RepositoryObject* array = cim::prov::kit::RequestScope::resolve(placed.oid)) {
            arrayTexts(array, ref, poolOid);
            return true;
        }
    } else if (places->complete) {
        // The map covers all arrays of the controller, so a missing device id settles the question
        // without a walk. With an incomplete map the same absence leads on to the walk.
        return false;
    }
    // The walk is stricter than the map builder: an object of the wrong type or an array without
    // members fails the request, where the builder merely stopped and marked the map incomplete.
    ObjectList arrays =
        ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Array)));
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, "PopulateNonKeyAttributes", "Array Object is NULL");
        fwk::dtype::CollectionAttribute* members = array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
        QVK_VERIFY(members != nullptr, context, "getCollectionAttribute failed");
        fwk::dtype::CollectionIterator member = members->iterator();
        while (member.hasNext()) {
            fwk::dtype::TupleAttribute* row = member.nextTuple();
            // The attributes of the first matching array are returned at once, so arrays further
            // down the listing are not examined for this device.
            if (row != nullptr && row->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID) == deviceId) {
                arrayTexts(array, ref, poolOid);
                return true;
            }
        }
    }
    return false;
}

// The pool OID text of the first pool of `controller` whose drive list names `descriptor`, into
// `poolOid`; false when none does. Throws when the controller's pools cannot be listed.
bool poolHoldingDrive(vxk::dtype::InternalController* controller, const std::string& descriptor, const char* context,
                      std::string& poolOid) {
    // Three outcomes are possible from the kept places: the pool is known, its absence is proven,
    // or neither, in which case the pools are walked. The last happens when listing failed, the
    // map is incomplete, or a pool's OID no longer resolves.
    std::shared_ptr<const ExtentPoolPlaces> const places =
        keptPoolPlaces().get(controller->getOID(), [controller]() { return extentPoolsOf(controller); });
    if (places->listed) {
        env::Trace::traceDebugFormat("%s: Got all pools on hba", context);
        auto const found = places->firstOf.find(descriptor);
        if (found != places->firstOf.end()) {
            PlacedPool const& placed = places->pools[found->second];
            if (placed.read) {
                poolOid = placed.poolOid;
                return true;
            }
            // Taken for a pool whose text was unreadable when the map was built; reading it now
            // either yields the text or fails this request.
            if (fwk::dtype::RepositoryObject* pool = cim::prov::kit::RequestScope::resolve(placed.oid)) {
                poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
                return true;
            }
        } else if (places->complete) {
            return false;
        }
    }
    // Only a pool of the drive's own controller can hold it.
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
    // Returning false here would present the drive as belonging to no pool, so a list that cannot
    // be had is raised as an error.
    if (pools == nullptr) {
        env::Trace::traceErrorFormat("%s -  Pool List is null", context);
        throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "Pool List is null", __LINE__, __FILE__);
    }
    // The same trace was already written above when the kept places were listed; this condition
    // keeps it to one line per call.
    if (!places->listed)
        env::Trace::traceDebugFormat("%s: Got all pools on hba", context);
    for (fwk::dtype::RepositoryObject* pool : *pools) {
        if (dynamic_cast<vxk::dtype::Pool*>(pool) == nullptr) {
            env::Trace::traceErrorFormat("%s pool object was not found", context);
            throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "pool object was not found", __LINE__,
                                          __FILE__);
        }
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, context, "allPD Object is NULL");
        fwk::dtype::CollectionIterator it = drives->iterator();
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && value->getStrValue(false) == descriptor) {
                poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
                return true;
            }
        }
    }
    return false;
}

namespace kit = cim::prov::kit;

// What an extent shows of its controller, worked out once per request (kit::Request::shared): its
// id, its SAS address and, when a Controller object has that address (`described`), the
// emulated-drive support and the three mix settings of that inventory object.
struct ExtentController {
    // The id and the SAS address are filled even when no Controller object exists. The remaining
    // members then keep these defaults, which must not be taken for real settings unless
    // `described` is true.
    std::uint32_t id = 0;
    std::string sas;
    bool described = false;
    long long emulation = 0;
    bool ssdHddMix = false;
    bool ssdMix = false;
    bool mix = false;
};

ExtentController extentControllerOf(vxk::dtype::InternalController* controller, const char* context) {
    ExtentController owner;
    owner.id = controller->getControllerId();
    owner.sas = sasAddressOf(controller);
    vxk::dtype::Controller* inventory = inventoryBySas(owner.sas, context);
    // An unknown controller is reported through `described`, not by an exception, so that
    // extentOf() can still return the block size.
    if (inventory == nullptr)
        return owner;
    // Reads the four settings under one hold of the inventory object.
    fwk::dtype::RepositoryObject::ScalarReads reads(*inventory);
    owner.emulation = reads.integer(ctrlattr::SUPPORT_EMULATED_DRIVES);
    owner.ssdHddMix = reads.integer(ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0;
    owner.ssdMix = reads.integer(ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0;
    owner.mix = reads.integer(ctrlattr::ALLOW_MIX_IN_LD) != 0;
    owner.described = true;
    return owner;
}

// Readers of a described extent's values (its controller has an inventory object); none otherwise.
kit::Reader<ExtentView> extentText(std::string ExtentView::*member) {
    // The reader captures a pointer to a member, so one function serves each plain text row of the
    // table.
    return [member](const ExtentView& v) -> kit::Value { return v.described ? kit::Value(v.*member) : kit::Value(); };
}
kit::Reader<ExtentView> extentOptional(std::optional<std::string> ExtentView::*member) {
    // Hands the optional itself to kit::Value, so an unset member stays distinct from a text that
    // was set; extentPairing() below draws the line at emptiness instead.
    return [member](const ExtentView& v) -> kit::Value { return v.described ? kit::Value(v.*member) : kit::Value(); };
}
// A pairing text: left out when empty.
kit::Reader<ExtentView> extentPairing(std::string ExtentView::*member) {
    return [member](const ExtentView& v) -> kit::Value {
        // Pairing texts name other instances. A drive for which extentParentSuffix() finds no name
        // has an empty parentPool, and this test leaves the property out instead of showing a
        // reference to nothing.
        return v.described && !(v.*member).empty() ? kit::Value(v.*member) : kit::Value();
    };
}
kit::Reader<ExtentView> extentConstant(const char* text) {
    // Unlike kit::constant(), this shows its text just for a described extent.
    return [text](const ExtentView& v) -> kit::Value { return v.described ? kit::Value(text) : kit::Value(); };
}

// The DeviceID, read whole (a path without it fails as an unchecked read does); the drive look-up
// splits it.
const kit::KeyCodec EXTENT_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ExtentView> EXTENT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ExtentView& v) -> kit::Value {
         // Each key row tests hasDrive, because a spare whose drive cannot be found yields a view
         // with no usable keys.
         return v.hasDrive ? kit::Value(v.systemClass) : kit::Value(); }},
    {"CreationClassName",       cim::adap::STRING, [](const ExtentView& v) -> kit::Value {
         return v.hasDrive ? kit::Value("QVK_DiskExtent") : kit::Value(); }},
    {"DeviceID",                cim::adap::STRING, [](const ExtentView& v) -> kit::Value {
         return v.hasDrive ? kit::Value(v.deviceId) : kit::Value(); }},
    {"SystemName",              cim::adap::STRING, [](const ExtentView& v) -> kit::Value {
         return v.hasDrive ? kit::Value(v.sas) : kit::Value(); }},
};
// Access and BlockSize do not depend on `described`. An extent whose controller has no Controller
// object therefore shows those two properties, and the other rows stay out.
const kit::PropertyRow<ExtentView> EXTENT_PROPERTIES[] = {
    {"Access",                                     cim::adap::UINT16,  kit::constant("3")},
    {"BlockSize",                                  cim::adap::UINT64,  [](const ExtentView& v) -> kit::Value { return v.blockSize; }},
    {"IsEmulated",                                 cim::adap::BOOLEAN, extentOptional(&ExtentView::emulated)},
    {"ElementName",                                cim::adap::STRING,  extentText(&ExtentView::elementName)},
    {"Name",                                       cim::adap::STRING,  extentText(&ExtentView::name)},
    {"NumberOfBlocks",                             cim::adap::UINT64,  extentText(&ExtentView::numberOfBlocks)},
    {"Primordial",                                 cim::adap::BOOLEAN, extentConstant("TRUE")},
    {"ParentStoragePool_InstanceID",               cim::adap::STRING,  extentPairing(&ExtentView::parentPool)},
    {"ConsumableBlocks",                           cim::adap::UINT64,  extentText(&ExtentView::consumableBlocks)},
    {"ExtentStatus",                               cim::adap::UINT16,  [](const ExtentView& v) -> kit::Value {
         // The view holds one status code; the property takes it as a list of one element.
         return v.described ? kit::Value::list({v.extentStatus}) : kit::Value(); }},
    {"StorageRedundancySet_InstanceID",            cim::adap::STRING,  extentPairing(&ExtentView::storageRedundancySet)},
    {"SpareRedundancySet_InstanceID",              cim::adap::STRING,  extentPairing(&ExtentView::spareRedundancySet)},
    {"OnlinePoolId",                               cim::adap::STRING,  extentOptional(&ExtentView::onlinePoolId)},
    {"OfflinePoolId",                              cim::adap::STRING,  extentPairing(&ExtentView::offlinePoolId)},
    {"OperationalStatus",                          cim::adap::UINT16,  [](const ExtentView& v) -> kit::Value {
         return v.described ? kit::Value::list({v.operationalStatus}) : kit::Value(); }},
    {"FailoverStorageExtentsCollection_InstanceID", cim::adap::STRING, extentOptional(&ExtentView::failoverCollection)},
    {"Tag",                                        cim::adap::STRING,  extentText(&ExtentView::tag)},
    {"StoragePool_InstanceID",                     cim::adap::STRING,  extentPairing(&ExtentView::pool)},
    {"AffectedComponent",                          cim::adap::STRING,  extentText(&ExtentView::affectedComponent)},
    {"ForeignExtentsCollection_InstanceID",        cim::adap::STRING,  extentOptional(&ExtentView::foreignCollection)},
    {"DriveRef",                                   cim::adap::STRING,  extentOptional(&ExtentView::driveRef)},
    {"HealthState",                                cim::adap::UINT16,  extentText(&ExtentView::healthState)},
    {"NameFormat",                                 cim::adap::UINT16,  extentConstant("0")},
    {"NameNamespace",                              cim::adap::UINT16,  extentConstant("0")},
    {"OtherNameFormat",                            cim::adap::STRING,  extentConstant("NONE")},
    {"OtherNameNamespace",                         cim::adap::STRING,  extentConstant("NONE")},
    {"NoSinglePointOfFailure",                     cim::adap::BOOLEAN, extentConstant("FALSE")},
    {"IsBasedOnUnderlyingRedundancy",              cim::adap::BOOLEAN, extentConstant("FALSE")},
    {"DataRedundancy",                             cim::adap::UINT16,  extentConstant("1")},
    {"DeltaReservation",                           cim::adap::UINT8,   extentConstant("100")},
    {"PackageRedundancy",                          cim::adap::UINT16,  extentConstant("0")},
};
// clang-format on

const kit::ClassRows<ExtentView> EXTENT_ROWS{"DiskExtentProvider", "DiskExtent", EXTENT_KEY, kit::rows(EXTENT_KEYS),
                                             kit::rows(EXTENT_PROPERTIES)};

} // namespace

// Drive and spare events raise the extent's indications; only disks have extents, so a tape or
// CD-ROM drive's event raises nothing.
DiskExtentProvider::DiskExtentProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, EXTENT_ROWS),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{
                                "DiskExtentProvider", &typeid(vxk::dtype::PhysicalDrive),
                                "DiskExtentProvider for PhysicalDrive configuration events",
                                [](fwk::dtype::RepositoryObject* object, const char* step) {
                                    // The event object may be a drive or a spare. Anything else
                                    // fails here, before its controller is asked for the SAS
                                    // address.
                                    if (dynamic_cast<vxk::dtype::PhysicalDrive*>(object) == nullptr)
                                        QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(object) != nullptr, step,
                                                   "Spare & Physical Drive object is NULL");
                                    return sasAddressOf(controllerOf(object, step, "QuorvanHBA Object is NULL"));
                                },
                                [this](fwk::dtype::RepositoryObject* object) {
                                    // A spare without a findable drive passes this filter, because
                                    // it has not been shown to belong to something other than a
                                    // disk; keySnapshot() then traces it and returns no keys.
                                    vxk::dtype::PhysicalDrive* drive =
                                        driveOf(object, "DiskExtentProvider::populateIndicationEvent");
                                    return drive == nullptr || extentIsDisk(drive);
                                },
                                "not a disk drive",
                                {{&typeid(vxk::dtype::Spare), "DiskExtentProvider for Spare configuration events"}},
                                "Encountered an problem populating Key properties, returning."}) {}

DiskExtentProvider::~DiskExtentProvider() = default;

kit::ObjectList DiskExtentProvider::all() {
    return objectsWithInt(nullptr, DEVICE_TYPE_DISK, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

kit::ObjectList DiskExtentProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    // The same query as all(), limited to the drives of one system.
    return objectsWithInt(system, DEVICE_TYPE_DISK, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

kit::ObjectList DiskExtentProvider::byKey(const kit::ParsedKey& key) {
    char const* const step = "DiskExtentProvider::getMappedObjectList";
    env::Trace::traceDebugFormat("%s - Object path not NULL", step);
    // Supplies the system name that the path is compared with. Extents use the plain SAS address
    // even on a high-availability pair, where the drive view uses the cluster id, so the two names
    // are not interchangeable.
    return driveByDeviceIdKey(key, step, [](vxk::dtype::InternalController* controller, std::string& name) {
        name = sasAddressOf(controller);
        return true;
    });
}

// Finds candidate extents from a property value without describing each drive. Null is returned
// when the values could not be turned into pools of a system; an empty list means pools were named
// but no disk was found through them.
kit::ObjectList DiskExtentProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                              const fwk::dtype::OID& system) {
    // A tag contains the enclosure and device ids, as in "5000_252_8", so its drive can be looked
    // up directly. Property names are compared without regard to case.
    if (cim::adap::toLowerAscii(property) == "tag") {
        auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
        return owner == nullptr ? nullptr : drivesNamedIn(owner, values, true, extentIsDisk);
    }
    // An extent names the first pool whose drive list holds its drive, else the pool of the array
    // holding it: the drives of the named pools' lists and of their arrays hold every extent that
    // can name one. A value that names no pool (a parent pool's or the controller's) is not
    // looked for so.
    fwk::dtype::TopLevelSystem* owner = nullptr;
    // A set, so a pool named by several values is visited once.
    std::set<std::string> pools;
    if (!poolsNamedWithin(property, "storagepool_instanceid", values, system, true, owner, pools))
        return nullptr;
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // A drive is often reached twice, through its pool's list and through its array, so it is
    // added only if not yet present. Taking the list by value gives the lambda ownership, and the
    // list is freed once its drives are examined.
    auto const add = [&found](ObjectList drives) {
        for (fwk::dtype::RepositoryObject* drive : *drives)
            if (extentIsDisk(drive) && std::find(found->begin(), found->end(), drive) == found->end())
                found->push_back(drive);
    };
    // The named pools and their arrays, found through the system's pools and arrays by pool OID.
    ObjectList const poolObjects = poolsOrArraysNamed(owner, pools, false);
    for (fwk::dtype::RepositoryObject* pool : *poolObjects) {
        fwk::dtype::CollectionAttribute* drives = dynamic_cast<vxk::dtype::Pool*>(pool) == nullptr
                                                      ? nullptr
                                                      : pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
        // A pool that cannot give its drive list is passed over here, while poolHoldingDrive()
        // fails the request on one.
        if (drives == nullptr)
            continue;
        // Pools name drives by descriptor and arrays by device id, so the two loops search on
        // different attributes, both within the owning system.
        fwk::dtype::CollectionIterator it = drives->iterator();
        while (it.hasNext())
            if (fwk::dtype::ValueAttribute* descriptor = it.nextValue())
                add(objectsWithText(owner, descriptor->getStrValue(false), pdattr::DRIVE_DESCRIPTOR,
                                    typeid(vxk::dtype::PhysicalDrive)));
    }
    // The result can hold more than the exact answer: a disk in an array of a named pool is
    // included even if another pool's list names it first, and its extent then shows that other
    // pool.
    ObjectList const arrays = poolsOrArraysNamed(owner, pools, true);
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        fwk::dtype::CollectionAttribute* members = dynamic_cast<vxk::dtype::Array*>(array) == nullptr
                                                       ? nullptr
                                                       : array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
        if (members == nullptr)
            continue;
        fwk::dtype::CollectionIterator member = members->iterator();
        while (member.hasNext())
            if (fwk::dtype::TupleAttribute* row = member.nextTuple())
                add(objectsWithInt(owner, row->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID), pdattr::REF_DEVICE_ID,
                                   typeid(vxk::dtype::PhysicalDrive)));
    }
    return found;
}

// Lets the snapshot methods take either object that an event can carry. A drive is returned as it
// is, and a spare is followed to its drive by device id.
vxk::dtype::PhysicalDrive* DiskExtentProvider::driveOf(fwk::dtype::RepositoryObject* object, const char* context) {
    if (auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object))
        return drive;
    auto* spare = dynamic_cast<vxk::dtype::Spare*>(object);
    QVK_VERIFY(spare != nullptr, context, "Spare & Physical Drive Object is NULL");
    // Device ids are per controller: the spare's drive is the one of the spare's own controller.
    ObjectList drives = objectsWithInt(spare->getTopLevelSystem(), spare->getValueAttributeInt(vxk::dtype::Spare::KEY_DEVICE_ID),
                                       pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    // No drive for the spare is reported as null, and callers treat it differently: keySnapshot()
    // returns a view without keys, extentOf() fails, and the spare event ends with a warning.
    if (drives->empty())
        return nullptr;
    return asDrive(drives->front(), context, "PhysicalDrive Object is NULL");
}

// Fills the values behind the four key rows and nothing else. A spare and its drive give the same
// keys, since both end at the same drive.
ExtentView DiskExtentProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "DiskExtentProvider::populateKeyAttributes";
    ExtentView view;
    vxk::dtype::PhysicalDrive* drive = driveOf(object, step);
    if (drive == nullptr) {
        env::Trace::traceWarn("%s - Physical Drive list was empty, may be unintitialized.", step, env::INTERNAL);
        // hasDrive is still false in this view, so no key row shows a value.
        return view;
    }
    view.hasDrive = true;
    vxk::dtype::InternalController* controller = controllerOf(drive, step, "top level system  is NULL");
    // The first test decides between two ways of building the name: the class word for this
    // controller kind brings its own underscore, the other two do not.
    if (controller->isQVController())
        view.systemClass = env::VENDOR_STRING + extenttext::QUORVANHBA;
    else
        view.systemClass =
            env::VENDOR_STRING + UNDERSCORE + (controller->isITCtrlTLS() ? INITIATORTARGETCONTROLLER : INTEGRATED_RAID);
    view.deviceId = shortDriveId(drive);
    view.sas = sasAddressOf(controller);
    return view;
}

ExtentView DiskExtentProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    // The null argument means that no spare is disregarded, so the extent is described as it
    // stands. The view carries no key values; those come from keySnapshot().
    return extentOf(object, nullptr, request);
}

// Works out the properties of one extent. ignoredSpare names a spare to treat as if it did not
// exist, which lets handleSpareEvent() obtain the state on the other side of a creation or
// deletion. The keys are not filled here, so hasDrive stays false in the result.
ExtentView DiskExtentProvider::extentOf(fwk::dtype::RepositoryObject* object, const fwk::dtype::OID* ignoredSpare,
                                        kit::Request& request) {
    char const* const step = "DiskExtentProvider::populateNonKeyAttributes";
    env::Trace::traceDebugFormat("%s - Could be a spare", step);
    vxk::dtype::PhysicalDrive* drive = driveOf(object, step);
    env::Trace::traceDebugFormat("%s - Is a Spare", step);
    QVK_VERIFY(drive != nullptr, step, "PhysicalDrive Object is NULL");
    env::Trace::traceDebugFormat("%s - Gathered physical drive pointer", step);
    ExtentView view;
    std::string userDataBlockSize;
    long long emulatedBlockSize = 0;
    {
        // These two values are read ahead of the controller test because BlockSize is shown even
        // when the extent is not described.
        fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
        userDataBlockSize = reads.text(pdattr::USER_DATA_BLOCK_SIZE);
        emulatedBlockSize = reads.integer(pdattr::EMULATED_BLOCK_SIZE);
    }
    // A stored "0" is shown as "512"; another value such as "4096" passes unchanged.
    view.blockSize = userDataBlockSize == "0" ? "512" : userDataBlockSize;

    vxk::dtype::InternalController* controller = controllerOf(object, step, "QuorvanHBA Object is NULL");
    // Computed once per controller OID and request. An enumeration of many drives on one
    // controller thus searches for the inventory object once, and so do the two descriptions made
    // for a spare event.
    ExtentController const& owner = *request.shared<ExtentController>(
        controller->getOID(), [controller, step]() { return extentControllerOf(controller, step); });
    std::string const& sas = owner.sas;
    if (!owner.described) {
        env::Trace::traceErrorFormat("%s: Controller not found", step);
        return view;
    }
    view.described = true;
    env::Trace::traceDebugFormat("%s - Does controller support emulated drives: %d", step, static_cast<int>(owner.emulation));
    // The optional remains unset unless support is exactly 1, which keeps "not supported" distinct
    // from FALSE.
    if (owner.emulation == 1)
        view.emulated = emulatedBlockSize > 0 ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;

    // The rest of the drive's values, under one hold of the drive.
    std::string encl, dev, offlinePoolId, descriptor, driveRef;
    long long fwState = 0, media = 0, intf = 0, deviceId = 0, predFail = 0, foreign = 0;
    {
        // The block gathers everything still needed from the drive and ends the hold before
        // arrays, spares and pools are looked up.
        fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
        encl = reads.text(pdattr::ENCL_DEVICE_ID);
        dev = reads.text(pdattr::REF_DEVICE_ID);
        view.numberOfBlocks = reads.text(pdattr::RAW_SIZE);
        fwState = reads.integer(pdattr::FW_STATE);
        media = reads.integer(pdattr::MEDIA_TYPE);
        intf = reads.integer(pdattr::STATE_DDF_INTF);
        deviceId = reads.integer(pdattr::REF_DEVICE_ID);
        view.consumableBlocks = reads.text(pdattr::COERCED_SIZE);
        // The three excluded states are those whose branches below do not show an offline pool. A
        // change to this list must be matched there, or the property would be shown from a text
        // that was never read.
        if (fwState != 20 && fwState != 64 && fwState != 2)
            offlinePoolId = reads.text(pdattr::OFFLINE_POOL_ID);
        predFail = reads.integer(pdattr::PRED_FAIL_COUNT);
        descriptor = reads.text(pdattr::DRIVE_DESCRIPTOR);
        foreign = reads.integer(pdattr::STATE_DDF_IS_FOREIGN);
        // REF is read for foreign drives alone, because DriveRef is shown for no others.
        if (foreign != 0)
            driveRef = reads.text(pdattr::REF);
    }
    // Enclosure "252" and device "8" give the element name "DiskExtent_252_8" and the name
    // "252_8".
    view.elementName = "DiskExtent_" + encl + UNDERSCORE + dev;
    view.name = encl + UNDERSCORE + dev;
    env::Trace::traceDebugFormat("%s - Drive state: %d", step, static_cast<int>(fwState));

    std::string const suffix = extentParentSuffix(owner.ssdHddMix, owner.ssdMix, owner.mix, media, intf);
    // The suffix "SASHDD" under the SAS address "5000" gives "5000_SASHDD". Without a suffix the
    // whole id stays empty, so that the row is dropped instead of showing "5000_".
    std::string const parentPool = suffix.empty() ? "" : sas + UNDERSCORE + suffix;
    view.parentPool = parentPool;

    std::string redundancySet;
    std::string poolId;
    // A drive in this state takes its redundancy set from its spare objects; in other states the
    // array that holds it decides.
    if (fwState == 2) {
        bool dedicated = false;
        ObjectList spares = objectsWithInt(controller, deviceId, vxk::dtype::Spare::KEY_DEVICE_ID, typeid(vxk::dtype::Spare));
        for (fwk::dtype::RepositoryObject* spare : *spares) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr, step, "Spare Object is NULL");
            // OIDs are compared through their ordering: if neither is less than the other they are
            // equal, and this spare is the one to leave out.
            if (ignoredSpare != nullptr && !(spare->getOID() < *ignoredSpare) && !(*ignoredSpare < spare->getOID()))
                continue;
            env::Trace::traceDebugFormat("%s -Spare Found", step);
            // One dedicated spare object is enough, so the drive counts as dedicated even when
            // other spare objects for it are not.
            if (spare->getValueAttributeInt(vxk::dtype::Spare::KEY_IS_DEDICATED) == 1)
                dedicated = true;
        }
        // The dedicated and the first global form end in the device id and so name a set per
        // drive. The last form has no device id, so the drives of such a controller share one set.
        if (dedicated)
            redundancySet = sas + LOCAL_REDUNDANCY_SET + dev;
        else if ((controller->isQVController() || controller->isIR2CtrlTLS() || controller->isIR3CtrlTLS()) &&
                 !controller->isITCtrlTLS())
            redundancySet = sas + GLOBAL_REDUNDANCY_SET + dev;
        else
            redundancySet = sas + "_Global";
    } else {
        std::string arrayRef;
        std::string arrayPool;
        // The array gives both the set name, ending in the array's reference, and a provisional
        // pool id, which the pool lookup further down may replace.
        if (arrayHoldingDevice(controller, deviceId, step, arrayRef, arrayPool)) {
            redundancySet = sas + LOCAL_REDUNDANCY_SET + arrayRef;
            poolId = sas + UNDERSCORE + extenttext::STORAGE_POOL + UNDERSCORE + arrayPool;
        } else {
            // On a QV controller this may be an empty text, when no parent pool could be named;
            // the redundancy property is then left out.
            redundancySet = controller->isQVController() ? parentPool : sas + "_Global";
        }
    }

    // The state decides which redundancy property carries the set: storage for state 20 and the
    // general case, spare for state 2, and neither for state 64, where the computed set is
    // dropped.
    if (fwState == 20) {
        view.extentStatus = extenttext::REBUILD_IN_PROGRESS;
        view.storageRedundancySet = redundancySet;
        // If no pool is found for the drive, onlinePoolId stays unset.
        if (vxk::dtype::Pool* online = vxk::dtype::Pool::getPoolForDrive(descriptor))
            view.onlinePoolId = online->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
    } else if (fwState == 64) {
        view.extentStatus = EXTENT_EXPOSED;
    } else if (fwState == 2) {
        view.extentStatus = extenttext::SPARE_IN_USE;
        view.spareRedundancySet = redundancySet;
    } else {
        view.extentStatus = extenttext::NONE_NOT_APPLICABLE;
        view.storageRedundancySet = redundancySet;
        view.offlinePoolId = offlinePoolId;
    }

    view.operationalStatus = operationalStatusOf(predFail, fwState);
    // Needs both conditions: in state 17 a predicted-failure count of 0 sets the collection to the
    // SAS address, and a count of 1 leaves it unset.
    if (predFail <= 0 && (fwState == 1 || fwState == 17))
        view.failoverCollection = sas;

    std::string pooledIn;
    bool const pooled = poolHoldingDrive(controller, descriptor, step, pooledIn);
    view.tag = sas + UNDERSCORE + view.name;
    // A pool that lists the drive takes precedence over the pool of its array. With "5000" and
    // pool "3" the id is "5000_Storage Pool_3".
    if (pooled)
        poolId = sas + UNDERSCORE + extenttext::STORAGE_POOL + UNDERSCORE + pooledIn;
    // Neither a pool nor an array placed the drive, so it is shown under its parent pool on a QV
    // controller and under the controller's SAS address otherwise.
    if (poolId.empty())
        poolId = controller->isQVController() ? parentPool : sas;
    view.pool = poolId;
    // Built from the numeric controller id, not from the enclosure: controller 0 and device "8"
    // give "DiskExtent_0_8".
    view.affectedComponent = "DiskExtent_" + std::to_string(owner.id) + UNDERSCORE + dev;
    if (foreign != 0) {
        view.foreignCollection = "Foreign_" + sas;
        view.driveRef = driveRef;
    }
    view.healthState = healthStateOf(fwState);
    return view;
}

void DiskExtentProvider::processCreationEvent(fwk::dtype::OID oid) {
    // A spare's creation changes an existing extent and does not create one, so it is handled as a
    // change of that extent; other objects take the base class's route.
    if (!handleSpareEvent(oid, true))
        IndicationProvider::processCreationEvent(oid);
}

void DiskExtentProvider::processDeletionEvent(fwk::dtype::OID oid) {
    if (!handleSpareEvent(oid, false))
        IndicationProvider::processDeletionEvent(oid);
}

// Returns whether the event was a spare's, not whether something was delivered: the early exits
// return true so that the caller does not also hand the event to the base class.
bool DiskExtentProvider::handleSpareEvent(fwk::dtype::OID oid, bool created) {
    env::FunctionLogger fl("DiskExtentProvider::processSpareEvent");
    fwk::dtype::RepositoryObject* object = fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
    // The cast of a null pointer is null as well, so an object that cannot be found is left to the
    // base class.
    if (dynamic_cast<vxk::dtype::Spare*>(object) == nullptr)
        return false;
    try {
        // One request for the keys and both sets of values: the SAS address and the inventory
        // object are looked up once.
        kit::RequestScope scope;
        vxk::dtype::PhysicalDrive* drive = driveOf(object, fl.name());
        if (drive == nullptr) {
            env::Trace::traceWarn("%s - Encountered an problem populating Key properties, returning.", fl.name(),
                                  env::INTERNAL);
            return true;
        }
        // The spare may belong to a drive of another device type, which has no extent to report
        // on.
        if (!extentIsDisk(drive))
            return true;
        cim::adap::CimPropertyMap keys;
        populateKeyAttributes(keys, object);
        cim::adap::CimObjectPath const path(env::System::getHostName(), getDispatcher()->getNameSpace(),
                                            getCreationClassName(), keys);
        // Both property sets start from the same keys, so any difference between them comes from
        // the spare.
        cim::adap::CimPropertyMap withSpare = keys;
        cim::adap::CimPropertyMap withoutSpare = keys;
        kit::addProperties(withSpare, classRows().properties, extentOf(object, nullptr, scope.request()));
        // Passing the event's own OID describes the extent as if this spare were absent. For a
        // dedicated spare of a drive in state 2, the set is the local one with the spare and a
        // global one without it.
        kit::addProperties(withoutSpare, classRows().properties, extentOf(object, &oid, scope.request()));
        if (!ProviderFacade::getIsIndicationsEnabled()) {
            env::Trace::traceDebugFormat("%s - Indications are not enabled, delivering nothing.", fl.name());
            return true;
        }
        // On a creation the state without the spare is the earlier one; on a deletion the two swap
        // places.
        auto before = std::make_shared<cim::adap::CimInstance>(path, created ? withoutSpare : withSpare);
        auto after = std::make_shared<cim::adap::CimInstance>(path, created ? withSpare : withoutSpare);
        // The count is compared before the more costly text form. Equal instances are common:
        // extentOf() consults spares in state 2 alone, so for a drive in another state both
        // descriptions agree and nothing is delivered.
        if (before->getPropertyCount() == after->getPropertyCount() && before->toStr("") == after->toStr("")) {
            env::Trace::traceDebugFormat("%s - No property change for instance", fl.name());
            return true;
        }
        std::string idText = sasAddressOf(controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL"));
        deliverLifecycleIndication(idText, before, after);
    } catch (...) {
        // A failure of any type is turned into one CIM failure, so callers of the event methods
        // see a single kind of exception from this block.
        env::Trace::traceErrorFormat("%s - Caught QELA Exception.", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Caught QELA Exception", __LINE__,
                                      __FILE__);
    }
    return true;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
