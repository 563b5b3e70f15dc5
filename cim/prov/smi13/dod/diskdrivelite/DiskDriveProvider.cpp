#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/JobComponents.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diskdrivelite {

template class MediaDriveProvider<DiskDriveTraits>;

const std::string DiskDriveProvider::DISKDRIVE_INSTANCEID = DiskDriveTraits::INSTANCE_ID_PROPERTY;

namespace {

using cim::adap::CimValue;
using mediadrive::uint32Result;

using Handler = CimValue (DiskDriveProvider::*)(vxk::dtype::PhysicalDrive*&, const cim::adap::CimPropertyMap&,
                                                cim::adap::CimPropertyMap&);

struct DiskMethodRow {
    const std::string& key;
    Handler handler;
};

// The disk's methods after RequestStateChange, in the order they are compared.
const DiskMethodRow DISK_METHODS[] = {
    {METHOD_SET_LOCATIONINDICATOR, &DiskDriveProvider::setLocationIndicator},
    {METHOD_BREAKDRIVELOCK, &DiskDriveProvider::breakDriveLock},
    {METHOD_SECURE_ERASE_START, &DiskDriveProvider::secureEraseStart},
    {METHOD_SECURE_ERASE_STOP, &DiskDriveProvider::secureEraseStop},
    {METHOD_FORMAT_SSD, &DiskDriveProvider::formatSSD},
};

// Flash-module properties: attribute id, property name, type, and whether a flash card (T) and a
// drive with SMART data (S) show it.
struct SsdPropertyRow {
    int key;
    const char* name;
    cim::adap::CimValueType type;
    bool onFlashCard;
    bool withSmart;
};

constexpr SsdPropertyRow SSD_PROPERTIES[] = {
    {85, "SSDIsOnBoard", cim::adap::UINT8, true, true},
    {86, "SSDCage", cim::adap::UINT8, true, false},
    {87, "SSDLocation", cim::adap::UINT8, true, false},
    {88, "SSDTemperature", cim::adap::UINT16, true, false},
    {89, "SSDFlashType", cim::adap::UINT16, true, true},
    {90, "SSDLifeCurveStatus", cim::adap::UINT16, true, true},
    {91, "SSDLifeLeft", cim::adap::UINT32, true, true},
    {92, "SSDLifeLeftPrecision", cim::adap::UINT32, true, true},
    {93, "SSDTemperatureWarningThreshold", cim::adap::UINT32, true, true},
    {94, "SSDTemperatureErrorThreshold", cim::adap::UINT32, true, true},
    {95, "SSDLifeLeftWarningThreshold", cim::adap::UINT32, true, true},
    {96, "SSDLifeLeftErrorThreshold", cim::adap::UINT32, true, true},
    {97, "SSDThermalThrottle", cim::adap::UINT32, false, true},
    {98, "SSDLockedUp", cim::adap::UINT32, false, true},
    {99, "SSDServiceable", cim::adap::UINT32, false, true},
};

// Status of a drive-lock or erase request as its return code.
std::string lockOrEraseCode(std::uint32_t status) {
    if (status == 0)
        return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
    if (status == 50)
        return RETURN_IN_USE;
    if (status == 77)
        return RETURN_OPERATION_NOT_ALLOWED;
    return RETURN_FAILED;
}

// An erase pattern: up to eight binary digits; false for any other text.
std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

} // namespace

DiskDriveProvider::DiskDriveProvider(cim::prov::ProviderFacade* facade) : MediaDriveProvider<DiskDriveTraits>(facade) {}

DiskDriveProvider::~DiskDriveProvider() = default;

bool DiskDriveProvider::systemNameOf(vxk::dtype::InternalController*, const std::string& sas, const char* context,
                                     std::string& name) {
    vxk::dtype::Controller* inventory = inventoryBySas(sas, context);
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", context);
        return false;
    }
    name = inventory->isHA() ? inventory->getValueAttributeStr(ctrlattr::CLUSTER_ID) : sas;
    return true;
}

bool DiskDriveProvider::dispatchMethod(const std::string& lowerName, vxk::dtype::PhysicalDrive*& drive,
                                       const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs,
                                       CimValue& result) {
    for (DiskMethodRow const& row : DISK_METHODS) {
        if (row.key == lowerName) {
            result = (this->*row.handler)(drive, inArgs, outArgs);
            return true;
        }
    }
    return false;
}

void DiskDriveProvider::addClassProperties(cim::adap::CimPropertyMap& properties, vxk::dtype::PhysicalDrive* drive,
                                           vxk::dtype::InternalController* controller,
                                           vxk::dtype::Controller* inventory, const char* context) {
    auto text = [drive](int key) { return drive->getValueAttributeStr(key); };
    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    properties.emplace("PredictiveFailureCount", CimValue(text(pdattr::PRED_FAIL_COUNT), cim::adap::UINT32));
    properties.emplace("MediaErrorCount", CimValue(text(pdattr::MEDIA_ERR_COUNT), cim::adap::UINT32));
    properties.emplace("NominalRotationRate", CimValue(text(pdattr::ROTATIONAL_SPEED), cim::adap::UINT16));
    properties.emplace("MediaType", CimValue(text(pdattr::MEDIA_TYPE), cim::adap::UINT8));
    bool const temperature = inventory->getValueAttributeInt(ctrlattr::PD_OPS_SUPPORT_TEMPERATURE) != 0;
    properties.emplace("Temperature", CimValue(temperature ? text(pdattr::TEMPERATURE) : "", cim::adap::UINT8));

    long long const emulated = inventory->getValueAttributeInt(ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives:%d", context, static_cast<int>(emulated));
    if (emulated == 1)
        properties.emplace("IsEmulated",
                           CimValue(drive->getValueAttributeInt(pdattr::EMULATED_BLOCK_SIZE) > 0 ? cim::adap::BOOLEAN_TRUE
                                                                                               : cim::adap::BOOLEAN_FALSE,
                                    cim::adap::BOOLEAN));

    int date[6];
    for (int i = 0; i < 6; ++i)
        date[i] = static_cast<int>(drive->getValueAttributeInt(pdattr::YEAR + i));
    properties.emplace("VoskerDiagCompletionTime",
                       CimValue(str2yeardatetime(date[0], date[1], date[2], date[3], date[4], date[5]),
                                cim::adap::DATETIME));
    properties.emplace("VoskerCounter", CimValue(text(pdattr::DIAG_COUNTER), cim::adap::UINT8));
    if (inventory->getValueAttributeInt(ctrlattr::SUPPORT_EMERGENCY_SPARES) != 0) {
        bool const emergency =
            (fwState == 2 && inventory->getValueAttributeInt(ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY) != 0) ||
            (fwState == 0 && inventory->getValueAttributeInt(ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY) != 0);
        properties.emplace("EmergencyHotSpare", CimValue(emergency ? "1" : "0", cim::adap::UINT32));
        if (fwState == 24)
            properties.emplace("CommissionedHotSpare",
                               CimValue(drive->getValueAttributeInt(pdattr::COMMISSIONED_SPARE) != 0 ? "1" : "0",
                                        cim::adap::UINT32));
    }
    properties.emplace("IneligibleForSSCD", CimValue(text(pdattr::INELIGIBLE_FOR_SSCD), cim::adap::UINT8));
    properties.emplace("IneligibleForLd", CimValue(text(pdattr::INELIGIBLE_FOR_LD), cim::adap::UINT8));

    bool const flashCard = inventory->isTidelane();
    env::Trace::traceDebugFormat("%s -  isTJ %d", context, flashCard ? 1 : 0);
    // Drives of the integrated-RAID families are built without the SMART flag; they have no
    // SMART data, so the flag counts as clear instead of costing the drive its whole instance.
    long long smart = 0;
    if (fwk::dtype::ValueAttribute* flag = drive->getValueAttributePermissive(pdattr::SMART_SUPPORTED))
        smart = flag->getIntValue();
    else
        env::Trace::traceErrorFormat("%s: drive %s has no SMART flag, taken as clear", context,
                                     text(pdattr::REF_DEVICE_ID).c_str());
    env::Trace::traceDebugFormat("%s -  smartSupported %d", context, static_cast<int>(smart));
    for (SsdPropertyRow const& row : SSD_PROPERTIES)
        if ((flashCard && row.onFlashCard) || (smart != 0 && row.withSmart))
            properties.emplace(row.name, CimValue(text(row.key), row.type));
    if (controller->isDLCEnabled() != 0)
        properties.emplace("DLCSupported", CimValue(text(pdattr::DLC_SUPPORTED), cim::adap::UINT8));
}

std::string DiskDriveProvider::str2yeardatetime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24 ||
        minute < 0 || minute > 60 || second < 0 || second > 60)
        return "";
    std::string yearText = std::to_string(year);
    if (yearText.size() == 1)
        yearText = "200" + yearText;
    else if (yearText.size() < 4)
        yearText = "20" + yearText;
    return yearText + twoDigits(month) + twoDigits(day) + twoDigits(hour) + twoDigits(minute) + twoDigits(second) +
           ".000000+000";
}

CimValue DiskDriveProvider::setLocationIndicator(vxk::dtype::PhysicalDrive*& drive,
                                                 const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDriveProvider::setLocationIndicator");
    if (inArgs.size() > 1) {
        env::Trace::traceDebugFormat("%s: Invalid input parameter count", fl.name());
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    try {
        auto const found = inArgs.find(PARAM_INDICATOR_ON);
        if (found == inArgs.end()) {
            env::Trace::traceDebugFormat("%s: Parameter IndicatorOn not found", fl.name());
            return uint32Result(RETURN_INVALID_PARAMETER);
        }
        if (found->second.isNul()) {
            env::Trace::traceDebugFormat("%s: Parameter IndicatorOn is Null", fl.name());
            return uint32Result(RETURN_INVALID_PARAMETER);
        }
        std::string const value = fwk::utl::UtilDtype::toUpper(found->second.getValue());
        if (value != cim::adap::BOOLEAN_TRUE && value != cim::adap::BOOLEAN_FALSE) {
            env::Trace::traceDebugFormat("%s: Parameter IndicatorOn is not valid", fl.name());
            return uint32Result(RETURN_INVALID_PARAMETER);
        }
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "Top level system was not found");
        auto const deviceId = static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID));
        std::uint32_t status = 0;
        if (value == cim::adap::BOOLEAN_TRUE) {
            env::Trace::traceDebugFormat("%s: Setting drive locator to ON.", fl.name());
            status = controller->locateDrive(deviceId, 0);
            if (status != 0)
                env::Trace::traceDebugFormat("%s: locateDrive returned Error: %u", fl.name(), status);
        } else {
            env::Trace::traceDebugFormat("%s: Setting drive locator to OFF.", fl.name());
            status = controller->stopDriveLocate(deviceId);
            if (status != 0)
                env::Trace::traceDebugFormat("%s: stopDriveLocate returned Error: %u", fl.name(), status);
        }
        if (status != 0)
            return uint32Result(RETURN_FAILED);
        env::Trace::traceDebugFormat("%s: operation setLocationIndicator is successful ", fl.name());
        return uint32Result(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    } catch (cim::adap::CimException& e) {
        env::Trace::traceDebugFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    }
}

// The three handlers below answer "2" for a caught CimException or QelaException: a client of
// these methods reads return codes, never CIM errors.
namespace {

template <typename Body>
CimValue answerTwoOnFailure(const char* name, Body&& body) {
    try {
        return body();
    } catch (cim::adap::CimException& e) {
        env::Trace::traceDebugFormat("%s: caught CimException: %s", name, e.toStr().c_str());
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
    }
    return uint32Result(RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR);
}

} // namespace

CimValue DiskDriveProvider::breakDriveLock(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimPropertyMap& inArgs,
                                           cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDriveProvider::breakDriveLock");
    if (!inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", fl.name());
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    return answerTwoOnFailure(fl.name(), [&]() {
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "Top level system was not found");
        auto const ref = static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF));
        bool const foreign = drive->getValueAttributeInt(pdattr::FOREIGN_LOCK) != 0;
        bool const locked = drive->getValueAttributeInt(pdattr::LOCKED) != 0;
        std::uint32_t const status = controller->breakDriveLock(ref, foreign && locked);
        env::Trace::traceDebugFormat("%s: breakDriveLock returned: %u", fl.name(), status);
        return uint32Result(lockOrEraseCode(status));
    });
}

CimValue DiskDriveProvider::secureEraseStart(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimPropertyMap& inArgs,
                                             cim::adap::CimPropertyMap& outArgs) {
    env::FunctionLogger fl("DiskDriveProvider::secureEraseStart");
    return answerTwoOnFailure(fl.name(), [&]() {
        std::uint8_t patterns[2] = {0, 0};
        std::uint32_t type = 0;
        if (!diskdrivelite::readEraseArguments(inArgs, fl.name(), type, patterns))
            return uint32Result(RETURN_INVALID_PARAMETER);
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "Top level system was not found");
        auto const ref = static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF));
        bool jobCreated = false;
        std::string jobId;
        std::uint32_t const status =
            controller->secureEraseStartPD(ref, patterns[0], patterns[1], type, jobCreated, jobId);
        env::Trace::traceDebugFormat("%s: SecureStartErase returned: %u", fl.name(), status);
        if (jobCreated) {
            std::string const className = env::VENDOR_STRING + "_PdSecureEraseJob";
            std::string const nameSpace = getDispatcher()->getNameSpace();
            // Compared as text: the controller files the job id as a number, and an attribute
            // query with a text value on a numeric attribute fails outright.
            ObjectList jobs = ownedList(new fwk::rep::RepositoryObjectList());
            ObjectList erases = ownedList(
                fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PdSecureEraseJobComponent)));
            for (fwk::dtype::RepositoryObject* candidate : *erases)
                if (candidate->getValueAttributeStr(0) == jobId)
                    jobs->push_back(candidate);
            if (jobs->empty()) {
                env::Trace::traceErrorFormat("%s -  Job List is null", fl.name());
                throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Job List is null", __LINE__,
                                              __FILE__);
            }
            auto* job = dynamic_cast<fwk::dtype::JobComponent*>(jobs->front());
            QVK_VERIFY(job != nullptr, fl.name(), "dynamic cast on Job object is failed");
            env::Trace::traceDebugFormat("%s: Job gathered for class: %s", fl.name(), className.c_str());
            auto* jobProvider = dynamic_cast<cim::prov::InstanceProvider*>(
                getDispatcher()->getProvider(cim::adap::CimObjectPath("", "", className, {})));
            QVK_VERIFY(jobProvider != nullptr, fl.name(), "InstanceProvider is null");
            std::string const host = env::System::getHostName();
            env::Trace::traceDebugFormat("%s: HostName: %s set", fl.name(), host.c_str());
            cim::adap::CimPropertyMap keys;
            jobProvider->populateKeyAttributes(keys, job);
            env::Trace::traceDebugFormat("%s: PopulateKey attributes set", fl.name());
            cim::adap::CimObjectPath const jobPath(host, nameSpace, className, keys);
            std::string const text = jobPath.toStr(false);
            env::Trace::traceDebugFormat("%s: Created a object path: %s", fl.name(), text.c_str());
            outArgs.emplace(JOB, CimValue(text, cim::adap::REF));
        }
        return uint32Result(lockOrEraseCode(status));
    });
}

CimValue DiskDriveProvider::secureEraseStop(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimPropertyMap& inArgs,
                                            cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDriveProvider::secureEraseStop");
    if (!inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", fl.name());
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    return answerTwoOnFailure(fl.name(), [&]() {
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "Top level system was not found");
        std::uint32_t const status =
            controller->secureEraseStopPD(static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF)));
        env::Trace::traceDebugFormat("%s: secureEraseStop returned: %u", fl.name(), status);
        return uint32Result(lockOrEraseCode(status));
    });
}

CimValue DiskDriveProvider::formatSSD(vxk::dtype::PhysicalDrive*& drive, const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDriveProvider::formatSSD");
    if (!inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", fl.name());
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    return answerTwoOnFailure(fl.name(), [&]() {
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "Top level system was not found");
        std::uint32_t const status =
            controller->formatSSD(static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF)));
        env::Trace::traceDebugFormat("%s: formatSSD returned: %u", fl.name(), status);
        return uint32Result(status == 0 ? RETURN_JOB_COMPLETED_WITH_NO_ERROR : RETURN_FAILED);
    });
}

} // namespace diskdrivelite
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
