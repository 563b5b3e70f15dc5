#include "cim/prov/smi13/dod/diagnostics/SelfCheckSettingRecordProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "fwk/dtype/JobComponent.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;

namespace {

const kit::KeyCodec SETTING_RECORD_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<SettingRecordView> SETTING_RECORD_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const SettingRecordView& v) -> kit::Value { return v.jobId; }},
};
// The settings every run is recorded with.
const kit::PropertyRow<SettingRecordView> SETTING_RECORD_PROPERTIES[] = {
    {"LoopControl",          cim::adap::UINT16,   kit::constantList({"4"})},
    {"LoopControlParameter", cim::adap::STRING,   kit::constantList({"5"})},
    {"ResultPersistence",    cim::adap::DATETIME, [](const SettingRecordView&) -> kit::Value { return env::System::getTimeIntervalFromTimeMillis(86400000); }},
    {"SystemName",           cim::adap::STRING,   [](const SettingRecordView& v) -> kit::Value { return v.sas; }},
    {"ElementName",          cim::adap::STRING,   [](const SettingRecordView& v) -> kit::Value { return v.elementName; }},
};
// clang-format on
const kit::ClassRows<SettingRecordView> SETTING_RECORD_ROWS{"SelfCheckSettingRecordProvider", "SelfCheckSettingRecord",
                                                            SETTING_RECORD_KEY, kit::rows(SETTING_RECORD_KEYS),
                                                            kit::rows(SETTING_RECORD_PROPERTIES)};

vxk::dtype::SelfCheckJobComponent* settingRecordJob(fwk::dtype::RepositoryObject* object, const char* step) {
    auto* job = dynamic_cast<vxk::dtype::SelfCheckJobComponent*>(object);
    QVK_VERIFY(job != nullptr, step, "job object is NULL");
    return job;
}

} // namespace

SelfCheckSettingRecordProvider::SelfCheckSettingRecordProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, SETTING_RECORD_ROWS) {}

kit::ObjectList SelfCheckSettingRecordProvider::all() {
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::SelfCheckJobComponent)));
}

kit::ObjectList SelfCheckSettingRecordProvider::byKey(const kit::ParsedKey& key) {
    kit::ObjectList jobs = all();
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* job : *jobs)
        if (job != nullptr && job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == key.head)
            found->push_back(job);
    return found;
}

SettingRecordView SelfCheckSettingRecordProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::SelfCheckJobComponent* job = settingRecordJob(object, "SelfCheckSettingRecordProvider::populateKeyAttributes");
    return SettingRecordView{job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY), std::string(), std::string()};
}

SettingRecordView SelfCheckSettingRecordProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    const char* const step = "SelfCheckSettingRecordProvider::populateNonKeyAttributes";
    SettingRecordView view = keySnapshot(object, request);
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(settingRecordJob(object, step)->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, step, "dynamic cast on topLevelSystem failed");
    vxk::dtype::Controller* inventory = vxk::serv::VexKtRepositoryIntf::getController(controller);
    QVK_VERIFY(inventory != nullptr, step, "dynamic cast on topLevelSystem failed");
    view.sas = base::attrText(inventory, base::ctrlattr::SAS_ADDRESS);
    view.elementName = base::controllerElementName(inventory) + " self-check diagnostic setting record";
    return view;
}

} // namespace cim::prov::smi13::dod::diagnostics
