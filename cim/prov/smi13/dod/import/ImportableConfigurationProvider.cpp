#include "cim/prov/smi13/dod/import/ImportableConfigurationProvider.h"

#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"

#include <memory>
#include <vector>

namespace cim::prov::smi13::dod::import {

using cim::adap::CimPropertyMap;
using namespace cim::prov::smi13::dod::base;
using Configuration = vxk::dtype::InternalController::_ImportableConfiguration;

namespace {

// Owns the records a foreign-configuration query filled: frees them however the caller leaves.
class RecordsGuard {
public:
    explicit RecordsGuard(Configuration& configuration) : m_Configuration(configuration) {}
    ~RecordsGuard() {
        for (auto* array : m_Configuration.arrays)
            delete array;
        for (auto* spare : m_Configuration.spares)
            delete spare;
        m_Configuration.arrays.clear();
        m_Configuration.spares.clear();
    }
    RecordsGuard(const RecordsGuard&) = delete;
    RecordsGuard& operator=(const RecordsGuard&) = delete;

private:
    Configuration& m_Configuration;
};

namespace kit = cim::prov::kit;

// "Array <SAS> <drive>" or "Spare <SAS> <device>", read whole (a path without it fails as reading
// a null value fails).
const kit::KeyCodec IMPORTABLE_KEY{"InstanceID", kit::KeyForm::TEXT, "",
                                   {nullptr, env::TRACE_DEBUG, false, false, kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<ImportableConfiguration> IMPORTABLE_KEYS[] = {
    {"InstanceID",         cim::adap::STRING, [](const ImportableConfiguration& d) -> kit::Value {
         return (d.isSpare ? "Spare " : "Array ") + d.sasAddress + " " + d.configId; }},
};
const kit::PropertyRow<ImportableConfiguration> IMPORTABLE_PROPERTIES[] = {
    {"SystemName",         cim::adap::STRING, [](const ImportableConfiguration& d) -> kit::Value { return d.sasAddress; }},
    {"ElementName",        cim::adap::STRING, [](const ImportableConfiguration& d) -> kit::Value {
         return "Foreign Configuration: " + d.configId; }},
    {"MissingExtentCount", cim::adap::UINT16, [](const ImportableConfiguration& d) -> kit::Value { return d.missingExtentCount; }},
    {"ElementType",        cim::adap::UINT16, [](const ImportableConfiguration& d) -> kit::Value { return d.isSpare ? "6" : "4"; }},
    // No drive: the null value.
    {"DriveRef",           cim::adap::STRING, [](const ImportableConfiguration& d) {
         std::vector<std::string> drives;
         for (uint32_t drive : d.driveRefs)
             drives.push_back(std::to_string(drive));
         return kit::Value::list(drives); }},
};
// clang-format on

const kit::ClassRows<ImportableConfiguration> IMPORTABLE_ROWS{"ImportableConfigurationProvider",
                                                             "ImportableConfiguration", IMPORTABLE_KEY,
                                                             kit::rows(IMPORTABLE_KEYS),
                                                             kit::rows(IMPORTABLE_PROPERTIES)};

} // namespace

ImportableConfigurationProvider::ImportableConfigurationProvider(cim::prov::ProviderFacade* dispatcher)
    : DetailProvider(dispatcher, IMPORTABLE_ROWS, "ImportableConfigurationDetails Object is NULL") {}

ImportableConfigurationProvider::~ImportableConfigurationProvider() = default;

namespace {

// One controller whose foreign configurations a listing asks for, copied under the read hold.
struct ImportableSource {
    fwk::dtype::OID controller;  // the controller object
    std::string sas;
};

} // namespace

kit::ObjectList ImportableConfigurationProvider::all() { return configurations(nullptr); }

kit::ObjectList ImportableConfigurationProvider::byKey(const kit::ParsedKey& key) { return configurations(&key.head); }

// The controllers are chosen under a read hold; their foreign configurations are asked for with
// none held (a controller deleted meanwhile is left out).
kit::ObjectList ImportableConfigurationProvider::configurations(const std::string* key) {
    char const* const step = "ImportableConfigurationProvider::getMappedObjectList";
    cim::prov::kit::RequestScope scope;  // the controllers stay readable between the hold and the card
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string instanceId;
    std::vector<ImportableSource> sources;
    {
        fwk::rep::RepositoryReadLock lock;
        ObjectList controllers;
        if (key == nullptr) {
            controllers = allControllers();
        } else {
            instanceId = *key;
            std::string::size_type const first = instanceId.find(' ');
            std::string::size_type const last = instanceId.rfind(' ');
            if (first == last)
                return result;
            controllers = controllersBySasAddress(instanceId.substr(first + 1, last - first - 1));
        }
        for (fwk::dtype::RepositoryObject* object : *controllers) {
            vxk::dtype::Controller* controller = asController(object, step, "Controller Object is NULL");
            vxk::dtype::InternalController* root = controllerObjectOf(controller, step, "topLevelSystem Object is NULL");
            sources.push_back(ImportableSource{root->getOID(), attrText(controller, cattr::SAS_ADDRESS)});
        }
    }
    try {
        for (ImportableSource const& source : sources)
            if (vxk::dtype::InternalController* root = controllerAgain(source.controller))
                populateImportableConfigurationDetails(*root, source.sas, *result, instanceId);
    } catch (...) {
        // The details made so far belong to no one else yet.
        do_cleanup(result.get());
        throw;
    }
    return result;
}

bool ImportableConfigurationProvider::populateImportableConfigurationDetails(vxk::dtype::InternalController& root,
                                                                             const std::string& sas,
                                                                             fwk::rep::RepositoryObjectList& out,
                                                                             const std::string& instanceId) {
    env::FunctionLogger fl("ImportableConfigurationProvider::populateImportableConfigurationDetails");
    Configuration configuration;
    uint32_t status = 0;
    try {
        status = root.getImportableConfiguration(configuration);
    } catch (...) {
        RecordsGuard guard(configuration);
        throw;
    }
    if (status != 0) {
        RecordsGuard guard(configuration);
        env::Trace::traceErrorFormat("%s - getImportableConfiguration failed", fl.name());
        return false;
    }
    return detailsFromConfiguration(sas, configuration, instanceId, out, fl.name());
}

bool ImportableConfigurationProvider::detailsFromConfiguration(const std::string& sas, Configuration& configuration,
                                                               const std::string& instanceId,
                                                               fwk::rep::RepositoryObjectList& out,
                                                               const char* context) {
    RecordsGuard guard(configuration);
    if (instanceId.empty()) {
        for (auto const* array : configuration.arrays) {
            if (array->drives.empty()) {
                // Every drive of it is missing: nothing names it, and nothing of it can be imported.
                env::Trace::traceDebugFormat("%s - foreign array %u has no drive present; not listed", context,
                                             static_cast<unsigned>(array->arrayRef));
                continue;
            }
            add(out, ImportableConfiguration{sas, std::to_string(array->drives.front()), false,
                                            std::to_string(array->missingDrives), array->drives});
        }
        for (auto const* spare : configuration.spares)
            add(out, ImportableConfiguration{sas, std::to_string(spare->deviceId), true, "0", {spare->deviceId}});
        return true;
    }
    std::string::size_type const last = instanceId.rfind(' ');
    if (last == std::string::npos) {
        env::Trace::traceErrorFormat("%s - Malformed InstanceID: %s", context, instanceId.c_str());
        return false;
    }
    uint32_t const wanted = env::System::stringToUnsignedInt(instanceId.substr(last + 1));
    std::string const wantedText = std::to_string(wanted);
    if (instanceId.find("Array ") != std::string::npos) {
        for (auto const* array : configuration.arrays) {
            for (uint32_t drive : array->drives) {
                if (drive != wanted)
                    continue;
                add(out, ImportableConfiguration{sas, wantedText, false, std::to_string(array->missingDrives), array->drives});
                env::Trace::traceDebugFormat("%s - Foreign Array found for InstanceID: %s", context, instanceId.c_str());
            }
        }
    } else if (instanceId.find("Spare ") != std::string::npos) {
        for (auto const* spare : configuration.spares) {
            if (spare->deviceId != wanted)
                continue;
            add(out, ImportableConfiguration{sas, wantedText, true, "0", {wanted}});
            env::Trace::traceDebugFormat("%s - Foreign Spare found for InstanceID: %s", context, instanceId.c_str());
        }
    } else {
        env::Trace::traceDebugFormat("%s - Foreign Config not found for InstanceID: %s", context, instanceId.c_str());
    }
    return true;
}

} // namespace cim::prov::smi13::dod::import
