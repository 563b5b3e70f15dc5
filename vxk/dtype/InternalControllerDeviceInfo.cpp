// Details of drives, enclosures and the controller that the repository objects do not carry, or
// carry only in raw form: SATA identity texts and FRU codes, allowed operations, the drives of a
// logical drive, enclosure status and strings, the connector names behind an enclosure, the
// controller's personality, a split mirror's drives and the manufacturing defaults.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

namespace {

// ATA identify data (byte pairs already swapped): firmware revision at 46, model at 54, the
// short-form FRU code at 74, part number at 82, vendor at 90. A model string of 19 characters
// carries vendor, model and part number in fixed columns.
constexpr size_t IDENTIFY_FW_VERSION = 46;
// The firmware field ends exactly where the model begins: 46 + 8 = 54. Text read from 46 can
// therefore run on into the model when no zero byte lies between them, and readIdentifyText cuts
// it to this length.
constexpr size_t FW_VERSION_LEN = 8;
constexpr size_t IDENTIFY_MODEL = 54;
constexpr size_t IDENTIFY_FRU = 74;
constexpr size_t IDENTIFY_FRU_LEN = 8;
constexpr size_t IDENTIFY_PART_NUMBER = 82;
constexpr size_t IDENTIFY_PART_NUMBER_LEN = 8;
constexpr size_t IDENTIFY_VENDOR = 90;
constexpr size_t IDENTIFY_VENDOR_LEN = 4;
// Columns of the 19-character form, shown on "VVVVV MMMMMPPPPPPPP": the vendor is characters 0 to
// 4, the part number 11 to 18, and characters 6 to 18 serve both as the model and as the FRU text.
// Character 5 belongs to none of them.
constexpr size_t COMBINED_MODEL_LEN = 19;

constexpr int INTERFACE_SAS = 2;
constexpr int INTERFACE_SATA = 3;

constexpr uint32_t LD_NAME_MAX_LEN = 15;
using ctrl::RESULT_NO_DEFAULTS;
// The enclosure accepted the new texts but they could not be read back; the stored enclosure is
// left as it was.
constexpr uint32_t RESULT_STRINGS_NOT_READ = 1;

// The drive information's path connector indexes (0xFF: no path) and the other-path device id.
constexpr uint8_t NO_CONNECTOR = 0xFF;
// Device ids are 16 bits wide, so "none" is 0xFFFF here, while the 8-bit connector indexes use
// 0xFF. The two markers are not interchangeable.
constexpr uint16_t NO_OTHER_PATH = 0xFFFF;
constexpr int DEVICE_TYPE_BACKPLANE = 3;
// Controller information: multipath enclosure handling needs bit 5 of byte 1506 and bit 0 of
// byte 1507.
constexpr uint8_t MULTIPATH_BIT_1506 = 0x20;
constexpr uint8_t MULTIPATH_BIT_1507 = 0x01;

// Text of identify bytes from `offset` up to the first zero byte, never past the data.
std::string identifyText(std::vector<uint8_t> const& identify, size_t offset, size_t length) {
    // This test must come before the subtraction below: with an offset past the end, the unsigned
    // difference would wrap to a huge number and the read would leave the buffer.
    if (offset >= identify.size()) return std::string();
    size_t const room = identify.size() - offset;
    // The shorter of the field and the remaining data wins. With 86 bytes of data, the part number
    // at 82 has room for 4 bytes, so 4 are read instead of 8.
    return computl::Util::fieldText(reinterpret_cast<char const*>(identify.data()) + offset,
                                    static_cast<int>(length < room ? length : room));
}

}  // namespace

// ---- SATA identity texts ----

uint32_t InternalController::readIdentifyText(IdentifyText which, uint8_t deviceId, std::string& out,
                                              uint16_t blockSize) {
    // One routine serves the five identity texts, because each of them may depend on the length of
    // the model string. The data is read from the drive on every call and nothing is cached, so
    // asking for three texts costs three commands.
    env::FunctionLogger fl("InternalController::readIdentifyText");
    // Emptied before anything can fail, so a caller that ignores the status sees no text instead
    // of the one left from an earlier drive.
    out.clear();
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    std::vector<uint8_t> identify;
    uint32_t const status = facade->getSataDriveInfoUsingSCSI(controllerId, deviceId, blockSize, identify);
    if (status != 0) return status;
    // Read up to the first zero byte and not cut to a field width, because the length itself is
    // the evidence: exactly 19 characters select the fixed-column form, 18 or 20 do not.
    std::string const model = identifyText(identify, IDENTIFY_MODEL, identify.size());
    bool const combined = model.size() == COMBINED_MODEL_LEN;
    switch (which) {
    case IdentifyText::MODEL:
        // The fixed columns are taken only when the length is known to be 19, which keeps substr's
        // start position inside the string; a start past the end would throw. The other branch
        // starts at 0, which is valid even for an empty model.
        out = combined ? model.substr(6, 13) : model.substr(0, 20);
        break;
    case IdentifyText::PART_NUMBER:
        // "VVVVV MMMMMPPPPPPPP" gives "PPPPPPPP" from column 11. With any other model length the
        // part number comes from its own field at 82.
        out = combined ? model.substr(11, 8)
                       : identifyText(identify, IDENTIFY_PART_NUMBER, IDENTIFY_PART_NUMBER_LEN);
        break;
    case IdentifyText::VENDOR:
        out = combined ? model.substr(0, 5) : identifyText(identify, IDENTIFY_VENDOR, IDENTIFY_VENDOR_LEN);
        break;
    case IdentifyText::FW_VERSION:
        out = identifyText(identify, IDENTIFY_FW_VERSION, identify.size()).substr(0, FW_VERSION_LEN);
        break;
    case IdentifyText::FRU:
        // For a combined model the FRU text equals what MODEL returns, part number included; the
        // separate short field at 74 is read only for the other form.
        out = combined ? model.substr(6, 13) : identifyText(identify, IDENTIFY_FRU, IDENTIFY_FRU_LEN);
        break;
    }
    return status;
}

// This and the other identity getters differ only in the selector they pass. The drive id is 8
// bits wide, so a caller holding a 16-bit id must make sure that it fits.
uint32_t InternalController::getDriveModelNumber(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::MODEL, deviceId, out, blockSize);
}

uint32_t InternalController::getDrivePartNumber(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::PART_NUMBER, deviceId, out, blockSize);
}

uint32_t InternalController::getDriveVendorName(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::VENDOR, deviceId, out, blockSize);
}

// ---- allowed operations, drives of a logical drive, enclosures ----

uint32_t InternalController::getConfigAllowedOperations(_QV_CONFIG_ALLOWED_OPS& operations) {
    env::FunctionLogger fl("InternalController::getConfigAllowedOperations");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getConfigAllowedOperations(id, operations);
    });
}

// Ids are appended to deviceIds; the vector is not cleared, so a caller that reuses one gets the
// drives of both calls. On a failed read it is left unchanged.
uint32_t InternalController::getAssociatedPhysicalDrives(uint8_t targetId, std::vector<int>& deviceIds) {
    env::FunctionLogger fl("InternalController::getAssociatedPhysicalDrives");
    _VK_PD_IN_LD_T drives{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getAssociatedPhysicalDrives(id, targetId, drives);
    });
    if (status != 0) return status;
    // The count comes from the record and is capped before it drives the loop: a count of 300
    // yields 256 ids.
    uint32_t const count = drives.count < 256 ? drives.count : 256;
    for (uint32_t i = 0; i < count; ++i) deviceIds.push_back(drives.deviceIds[i]);
    return 0;
}

// Returns the length itself and not a status, unlike most methods around it.
uint32_t InternalController::getLDNameMaxLen() { return LD_NAME_MAX_LEN; }

uint32_t InternalController::getSataDriveFWVersion(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::FW_VERSION, deviceId, out, blockSize);
}

// The interface type chooses the source: the identify data for SATA, a facade query for SAS. Any
// other type returns STATUS_REFUSED without contacting the controller and leaves out unchanged.
uint32_t InternalController::getDriveFru(uint16_t deviceId, std::string& out, int interfaceType, uint16_t blockSize) {
    env::FunctionLogger fl("InternalController::getDriveFru");
    if (interfaceType == INTERFACE_SATA) {
        // The ATA pass-through addresses drives by an 8-bit id.
        uint32_t const status = readIdentifyText(IdentifyText::FRU, static_cast<uint8_t>(deviceId), out, blockSize);
        if (status == 0) env::Trace::traceDebugFormat("%s: drivefru %s", fl.name(), out.c_str());
        return status;
    }
    if (interfaceType == INTERFACE_SAS) {
        std::string fru;
        uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
            return facade.getSASFru(id, deviceId, fru);
        });
        // Assigned whatever the status, so an older text in out does not survive a failed SAS
        // query. The SATA path has the same effect through the clear in readIdentifyText.
        out = fru;
        return status;
    }
    return STATUS_REFUSED;
}

// The first argument is ignored and the command goes to this object's own controller. status is a
// reference to the caller's pointer, which the facade may set; nothing here frees what it points
// to.
uint32_t InternalController::getEnclosureStatus(uint32_t, uint16_t enclosureDeviceId, _VK_ENCL_STATUS_T*& status) {
    env::FunctionLogger fl("InternalController::getEnclosureStatus");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getEnclosureStatus(id, enclosureDeviceId, status);
    });
}

uint32_t InternalController::getEnclElemInfo(uint8_t enclosure, uint8_t elementType, uint8_t elementIndex,
                                            _ENCL_ELEM_DATA& element) {
    env::FunctionLogger fl("InternalController::getEnclElemInfo");
    _VK_ENCL_GET_ELEM_DATA_T record{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getEnclElemInfo(id, enclosure, elementType, elementIndex, record);
    });
    // The two record types are separate declarations and memcpy checks nothing, so the assertion
    // stops the build if one of them changes size without the other.
    static_assert(sizeof(element) == sizeof(record), "element record copied whole");
    // On failure the caller's element keeps its old contents, so the status has to be checked
    // before the element is used.
    if (status == 0) std::memcpy(&element, &record, sizeof record);
    return status;
}

uint32_t InternalController::setEnclElemData(uint8_t enclosure, uint8_t elementType, _ENCL_ELEM_DATA_SET& element) {
    env::FunctionLogger fl("InternalController::setEnclElemData");
    _VK_ENCL_SET_ELEM_DATA_T record{};
    // The record starts zeroed and just these two entries are taken from the caller; anything else
    // it holds is sent as zero.
    record.data[0] = element.data[0];
    record.data[1] = element.data[1];
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.setEnclElemData(id, enclosure, elementType, record);
    });
}

uint32_t InternalController::setBalmothStringOutAssetTagPage(uint16_t enclosureDeviceId, std::string& serviceTag,
                                                             std::string& assetTag, std::string& assetName,
                                                             fwk::dtype::OID enclosureOid) {
    // Works in three steps: write the texts, read them back, publish what was read. The repository
    // thus shows what the enclosure kept, even where that differs from what was asked for.
    env::FunctionLogger fl("InternalController::setBalmothStringOutAssetTagPage");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // A refused write ends the call here, before the read-back overwrites the caller's strings.
    uint32_t const status =
        facade->setBalmothStringOutAssetTagPage(controllerId, enclosureDeviceId, serviceTag, assetTag, assetName);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - setBalmothStringOutAssetTagPage failed.", fl.name());
        return status;
    }
    std::string storedTag;
    // The asset tag and asset name are read back into the caller's own strings, which may
    // therefore differ after the call. The service tag goes into a local, so the caller's
    // serviceTag is not replaced by the read-back.
    if (facade->getBalmothString(controllerId, enclosureDeviceId, storedTag, assetTag, assetName) != 0) {
        env::Trace::traceErrorFormat("%s - getBalmothString failed.", fl.name());
        return RESULT_STRINGS_NOT_READ;
    }
    std::unique_ptr<Enclosure> change(new Enclosure(enclosureOid, this));
    // All three texts as the enclosure now holds them, so the stored enclosure shows the new name
    // and asset tag as well, not only the service tag.
    change->addAttribute(enclattr::ASSET_NAME, new fwk::dtype::StringValue(assetName.c_str()));
    change->addAttribute(enclattr::SERVICE_TAG, new fwk::dtype::StringValue(storedTag.c_str()));
    change->addAttribute(enclattr::ASSET_TAG, new fwk::dtype::StringValue(assetTag.c_str()));
    InternalController::ConfigurationTransaction transaction;
    // Ownership of the change leaves with release(). The object carries just the three texts,
    // keyed by enclosureOid, and so describes a modification and not a full enclosure.
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.release());
    transaction.end();
    return 0;
}

// mode is written only on success; after a failure it still holds what the caller put there.
uint32_t InternalController::getPersonality(std::string& mode) {
    env::FunctionLogger fl("InternalController::getPersonality");
    _QV_CTRL_PERSONALITY_INFO info{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getPersonalityMode(id, info);
    });
    if (status != 0) {
        env::Trace::traceDebugFormat("%s: get personality mode  failed : %d", fl.name(), static_cast<int>(status));
        return status;
    }
    // A value of 0 reads "undefined", while a value this switch does not know, such as 3, reads
    // "None". Callers that compare these texts must keep the two apart.
    switch (info.personality) {
    case 0: mode = "undefined"; break;
    case 1: mode = "RAID"; break;
    case 2: mode = "HBA"; break;
    default: mode = "None"; break;
    }
    env::Trace::traceDebugFormat("%s: get personality mode successful : %d", fl.name(), static_cast<int>(status));
    return status;
}

// Runs against the controller named by the argument and not this object's own id. Drive ids are
// appended to deviceIds, which is not cleared first.
uint32_t InternalController::getMirrorView(uint32_t controllerId, uint32_t targetId, std::vector<int>& deviceIds) {
    env::FunctionLogger fl("InternalController::getMirrorView");
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const status = facade->viewMirrorBreak(controllerId, targetId, raw);
    // The facade allocates the view with calloc and hands it over whatever the status.
    std::unique_ptr<_QV_CONFIG_DATA, void (*)(_QV_CONFIG_DATA*)> view(
        raw, [](_QV_CONFIG_DATA* p) { std::free(p); });
    // The owner is set up before this test so that a view returned along with an error is freed as
    // well. A zero status without a view returns 0 and adds no drives.
    if (status != 0 || !view) return status;
    // The record's own size field is the bound for every entry handed out below; an entry that
    // would cross it comes back as null.
    ctrl::ConfigView const config(view.get(), view->size);
    // The drives of the broken mirror's own arrays: those its logical drive spans when the view
    // holds it, else every array of the view (a view of the split-off half alone).
    std::vector<uint16_t> spanned;
    for (uint32_t l = 0; l < config.ldCount(); ++l) {
        _QV_LD_CONFIG const* ld = config.ld(l);
        // Entries lie in ascending order, so once one falls outside the record the later ones do
        // too, and the loop can stop instead of skipping.
        if (ld == nullptr) break;
        if (ld->properties.targetId != targetId) continue;
        // A span depth of 0 still names the first array.
        uint32_t const spans = ld->spanDepth == 0 ? 1 : ld->spanDepth < QV_MAX_SPANS ? ld->spanDepth : QV_MAX_SPANS;
        // Collects array references, not positions: a depth of 2 with references 0 and 2 makes the
        // loop below take the arrays carrying those references, wherever they stand in the view.
        for (uint32_t k = 0; k < spans; ++k) spanned.push_back(ld->span[k].arrayRef);
    }
    // At least one reference is pushed for a matching logical drive, even at depth 0, so an empty
    // list can only mean that no entry for the target was found.
    bool const ldFound = !spanned.empty();
    for (uint32_t a = 0; a < config.arrayCount(); ++a) {
        _QV_ARRAY const* array = config.array(a);
        if (array == nullptr) break;
        // With references 0 and 2 collected, array 1 is passed over. Without a matching logical
        // drive the filter is off and no array is skipped.
        if (ldFound && std::find(spanned.begin(), spanned.end(), array->arrayRef) == spanned.end()) continue;
        // numDrives is capped at the size of the drive table, so a larger count in the record
        // cannot carry the row loop past it.
        uint32_t const rows = array->numDrives < QV_MAX_ARRAY_DRIVES ? array->numDrives : QV_MAX_ARRAY_DRIVES;
        // Rows whose device id is 0xFFFF are left out, so the result can hold fewer ids than the
        // arrays have rows: rows 4, 0xFFFF and 7 add 4 and 7.
        for (uint32_t r = 0; r < rows; ++r)
            if (array->drives[r].deviceId != 0xFFFF) deviceIds.push_back(array->drives[r].deviceId);
    }
    return status;
}

uint32_t InternalController::getAssociatedGUID(uint8_t targetId, std::string& guid) {
    env::FunctionLogger fl("InternalController::getAssociatedGUID");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getLDGUIDList(id, targetId, guid);
    });
}

uint32_t InternalController::getLDSmartInfo(uint8_t targetId, _QV_LD_SMART_INFO& info) {
    env::FunctionLogger fl("InternalController::getLDSmartInfo");
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getLDSmartInfo(id, targetId, info);
    });
    if (status != 0)
        env::Trace::traceErrorFormat("%s - getLDSmartInfo() failed with retCode : %d.", fl.name(),
                                     static_cast<int>(status));
    return status;
}

uint32_t InternalController::getNvdramProp(_QV_NVDRAM_PROPERTIES& properties) {
    env::FunctionLogger fl("InternalController::getNvdramProp");
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getNvdramProperties(id, properties);
    });
    if (status != 0)
        env::Trace::traceErrorFormat("%s - getNvdramProperties() failed with retCode : %d.", fl.name(),
                                     static_cast<int>(status));
    return status;
}

// ---- manufacturing defaults ----

uint32_t InternalController::getStripeSizeFromMFCDefaults() {
    env::FunctionLogger fl("InternalController::getStripeSizeFromMFCDefaults");
    _QV_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getMFCDefaultsFunc(id, defaults);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - failed to get MFC Defaults.", fl.name());
        return RESULT_NO_DEFAULTS;
    }
    return defaults.stripeSize;
}

// Follows the same convention as getStripeSizeFromMFCDefaults: the result is the property's value,
// or RESULT_NO_DEFAULTS when the defaults could not be read.
uint32_t InternalController::getEnableLDBBMProperty() {
    env::FunctionLogger fl("InternalController::getEnableLDBBMProperty");
    _QV_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getMFCDefaultsFunc(id, defaults);
    });
    if (status != 0) {
        env::Trace::traceDebugFormat("%s - failed to get MFC Defaults.", fl.name());
        return RESULT_NO_DEFAULTS;
    }
    return defaults.ldBbm;
}

// ---- connector names of an enclosure ----

void InternalController::getConnectorNameInfo(uint16_t deviceId, int deviceType, std::list<std::string>& names) {
    // Appends exactly two entries on every path, the device's own connector first and the other
    // path's second, so callers can rely on the positions. When a lookup does not run or fails,
    // its entry keeps the starting text set here.
    env::FunctionLogger fl("InternalController::getConnectorNameInfo");
    std::string first = "'";
    std::string second;
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    std::unique_ptr<_QV_PD_INFO> info(new _QV_PD_INFO());
    // The null test has to stay first: it guards the call beside it, and the later branches use
    // facade without testing again because they are reached only when it exists.
    if (facade == nullptr || facade->getPhysicalDeviceInfo(controllerId, deviceId, *info) != 0) {
        env::Trace::traceErrorFormat("%s: Cannot get the physical device Information. ", fl.name());
    } else if (info->pathConnectorIndex[0] == NO_CONNECTOR && info->pathConnectorIndex[1] == NO_CONNECTOR &&
               deviceType == DEVICE_TYPE_BACKPLANE) {
        env::Trace::traceDebugFormat("%s: The type is a backplane.Hence no connector information will be present ",
                                     fl.name());
    } else {
        // The device at the other end of the second path has its own id, and its connector is
        // found by looking that device up in turn.
        uint16_t const otherPath = info->partnerDeviceId;
        _QV_SAS_CONNECTORS table{};
        // The connector table is read once and passed to both lookups, so the two names come from
        // the same reading. If it cannot be read, neither lookup runs.
        if (facade->getConnectorInfo(controllerId, table) == 0) {
            getConnectorNameByIndex(controllerId, table, deviceId, first);
            getConnectorNameByIndex(controllerId, table, otherPath, second);
            isEnclDeviceInMultiPath(controllerId, deviceId, true);
        }
    }
    names.push_back(first);
    names.push_back(second);
}

void InternalController::getConnectorNameByIndex(uint32_t controllerId, _QV_SAS_CONNECTORS const& table,
                                                 uint16_t deviceId, std::string& name) {
    // Leaves name unchanged when the device cannot be read, so the caller's starting text shows
    // through.
    env::FunctionLogger fl("InternalController::getConnectorNameByIndex");
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    std::unique_ptr<_QV_PD_INFO> info(new _QV_PD_INFO());
    if (facade == nullptr || facade->getPhysicalDeviceInfo(controllerId, deviceId, *info) != 0) {
        env::Trace::traceErrorFormat("%s: Cannot get the physical device Information. ", fl.name());
        return;
    }
    // The first path wins when both exist: indexes {1, 2} give 1, {0xFF, 2} give 2, and {0xFF,
    // 0xFF} leave the marker, which is answered with "Internal" below.
    uint8_t const index =
        info->pathConnectorIndex[0] != NO_CONNECTOR ? info->pathConnectorIndex[0] : info->pathConnectorIndex[1];
    if (index == NO_CONNECTOR) {
        name = "Internal";
        return;
    }
    // An index the table has no entry for reads as an entry without a name.
    std::string text;
    // The index is an 8-bit value from the device record and may exceed the table, so it is
    // checked before it is used as a subscript.
    if (index < QV_MAX_SAS_CONNECTORS)
        text = computl::Util::fieldText(table.entries[index].sasConnectorName,
                                        sizeof(table.entries[index].sasConnectorName));
    name = text.empty() ? "Unknown" : text;
}

bool InternalController::isEnclDeviceInMultiPath(uint32_t controllerId, uint16_t deviceId, bool) {
    // False covers both "single path" and "could not be determined", since a missing facade or a
    // failed read also ends in false. The last argument has no effect.
    env::FunctionLogger fl("InternalController::isEnclDeviceInMultiPath");
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return false;
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    if (facade->getControllerInfo(controllerId, *info) != 0) return false;
    // Both bits are required; a controller that reports just one of them is treated as having no
    // multipath handling, and the device is not read at all.
    if ((info->adapterOperations3 & MULTIPATH_BIT_1506) == 0 || (info->adapterOperations4 & MULTIPATH_BIT_1507) == 0)
        return false;
    std::unique_ptr<_QV_PD_INFO> drive(new _QV_PD_INFO());
    if (facade->getPhysicalDeviceInfo(controllerId, deviceId, *drive) != 0) return false;
    // Either sign is enough: a known partner device, or connectors on both paths. Without a
    // partner, indexes {0, 1} give true and {0, 0xFF} give false.
    if (drive->partnerDeviceId != NO_OTHER_PATH) return true;
    return drive->pathConnectorIndex[0] != NO_CONNECTOR && drive->pathConnectorIndex[1] != NO_CONNECTOR;
}

void InternalController::getConnectorNameForDorvishMultiPathEncl(uint32_t controllerId,
                                                                 _QV_SAS_CONNECTORS const& table, uint16_t deviceId,
                                                                 std::string& name) {
    // Names the first two connectors of the table, whichever device is asked about. Reading the
    // device only decides whether name is set at all; if that read fails, name stays as it was.
    env::FunctionLogger fl("InternalController::getConnectorNameForDorvishMultiPathEncl");
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    std::unique_ptr<_QV_PD_INFO> info(new _QV_PD_INFO());
    if (facade == nullptr || facade->getPhysicalDeviceInfo(controllerId, deviceId, *info) != 0) {
        env::Trace::traceErrorFormat("%s: Cannot get the physical device Information. ", fl.name());
        return;
    }
    auto nameOf = [&](int i) {
        return computl::Util::fieldText(table.entries[i].sasConnectorName, sizeof(table.entries[i].sasConnectorName));
    };
    // Entries "C0" and "C1" give "C0 & C1". Empty names are not replaced by "Unknown" as in
    // getConnectorNameByIndex, so two empty entries give just the separator.
    name = nameOf(0) + " & " + nameOf(1);
}

}  // namespace vxk::dtype
