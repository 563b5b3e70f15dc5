#include "cim/prov/smi13/dod/vendor/VexKitCmdProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/ComponentUtil.h"

#include <cstdio>
#include <typeinfo>

namespace cim::prov::smi13::dod::vendor {

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using vxk::dtype::CommandParameters;
namespace cmdattr = vxk::dtype::cmdattr;
using RequestView = CommandRequestView;

// One integral property of a request that a create or modify reads: its name and attribute.
struct CommandRequestField {
    const char* name;
    int id;
};
// The order a create or modify reads them in.
// clang-format off
const CommandRequestField CMD_REQUEST_TARGET_FIELDS[] = {
    {"DeviceDescriminant", cmdattr::DEVICE_DISCRIMINANT},
    {"PdDeviceId",         cmdattr::PD_DEVICE_ID},
    {"PdSeqNum",           cmdattr::PD_SEQ_NUM},
    {"EnclDeviceId",       cmdattr::ENCL_DEVICE_ID},
    {"EnclElementIndex",   cmdattr::ENCL_ELEMENT_INDEX},
    {"ArraySeqNum",        cmdattr::ARRAY_SEQ_NUM},
    {"ArrayRef",           cmdattr::ARRAY_REF},
    {"LdSeqNum",           cmdattr::LD_SEQ_NUM},
    {"LdTargetId",         cmdattr::LD_TARGET_ID},
    {"EventSeqNum",        cmdattr::EVENT_SEQ_NUM},
    {"ConfigGuidIndex",    cmdattr::CONFIG_GUID_INDEX},
    {"GenericRef",         cmdattr::GENERIC_REF},
    {"CmdParam",           cmdattr::CMD_PARAM},
    {"DataSize",           cmdattr::DATA_SIZE},
};
// clang-format on
constexpr char CMD_REQUEST_DATA[] = "PData";

// The stored value of attribute `id` as "%lld", or no property.
kit::Reader<RequestView> commandRequestValue(int id) {
    return [id](const RequestView& v) -> kit::Value {
        auto const found = v.values.find(id);
        if (found == v.values.end())
            return kit::Value();
        char text[32];
        std::snprintf(text, sizeof text, "%lld", found->second);
        return std::string(text);
    };
}
kit::Value commandRequestData(const RequestView& v) {
    std::vector<std::string> texts;
    texts.reserve(v.data.size());
    for (long long byte : v.data)
        texts.push_back(std::to_string(byte));
    return kit::Value::list(std::move(texts));  // no bytes: the null value
}

const kit::KeyCodec CMD_REQUEST_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
// clang-format off
const kit::PropertyRow<RequestView> CMD_REQUEST_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const RequestView& v) -> kit::Value { return v.instanceId; }},
};
const kit::PropertyRow<RequestView> CMD_REQUEST_PROPERTIES[] = {
    {"ElementName",        cim::adap::STRING, kit::constant("VexKit Cmd")},
    {"CmdType",            cim::adap::UINT8,  commandRequestValue(CommandParameters::KEY_CMD_TYPE)},
    {"Cmd",                cim::adap::UINT8,  commandRequestValue(CommandParameters::KEY_CMD)},
    {"DeviceDescriminant", cim::adap::UINT8,  commandRequestValue(3)},
    {"PdDeviceId",         cim::adap::UINT16, commandRequestValue(4)},
    {"PdSeqNum",           cim::adap::UINT16, commandRequestValue(5)},
    {"EnclDeviceId",       cim::adap::UINT16, commandRequestValue(6)},
    {"EnclElementIndex",   cim::adap::UINT16, commandRequestValue(7)},
    {"ArraySeqNum",        cim::adap::UINT16, commandRequestValue(8)},
    {"ArrayRef",           cim::adap::UINT16, commandRequestValue(CommandParameters::KEY_ARRAY_REF)},
    {"LdSeqNum",           cim::adap::UINT16, commandRequestValue(9)},
    {"LdTargetId",         cim::adap::UINT8,  commandRequestValue(10)},
    {"EventSeqNum",        cim::adap::UINT32, commandRequestValue(11)},
    {"ConfigGuidIndex",    cim::adap::UINT8,  commandRequestValue(12)},
    {"GenericRef",         cim::adap::UINT64, commandRequestValue(13)},
    {"CmdParam",           cim::adap::UINT64, commandRequestValue(14)},
    {"DataSize",           cim::adap::UINT32, commandRequestValue(CommandParameters::KEY_DATA_SIZE)},
    {"PData",              cim::adap::UINT8,  commandRequestData},
    {"ReturnCode",         cim::adap::UINT32, commandRequestValue(CommandParameters::KEY_RETURN_CODE)},
};
// clang-format on
const kit::ClassRows<RequestView> CMD_REQUEST_ROWS{"VexKitCmdProvider", "VexKitCmd", CMD_REQUEST_KEY,
                                            kit::rows(CMD_REQUEST_KEYS), kit::rows(CMD_REQUEST_PROPERTIES)};

// What a creation reads, as the net under its rules: the InstanceID, then every property the class
// reports but ElementName (never read), in the order a creation reads them and as the class types
// them, each one value but the data bytes.
const std::vector<kit::ParameterRow>& commandRequestWritten() {
    static const std::vector<kit::ParameterRow>& rows = env::lasting([] {
        std::vector<kit::ParameterRow> built{{"InstanceID", cim::adap::STRING, kit::Shape::ONE, kit::Presence::OPTIONAL}};
        for (kit::PropertyRow<RequestView> const& property : CMD_REQUEST_PROPERTIES) {
            std::string const name = property.name;
            if (name == "ElementName")
                continue;
            kit::Shape const shape = name == CMD_REQUEST_DATA ? kit::Shape::ARRAY : kit::Shape::ONE;
            built.push_back({property.name, property.type, shape, kit::Presence::OPTIONAL});
        }
        return built;
    }());
    return rows;
}

// A property's value text read as a decimal integer: leading blanks, a sign, digits; the first
// other character ends it; no digits give 0. No range check against the CIM type.
long long commandRequestNumber(const std::string& text) { return env::System::stringToLongLong(text); }

// The property `name` of the instance, or nothing when it is absent or null (traced at `level`
// "<context>: <name> is NUL").
std::optional<CimValue> commandRequestGiven(const cim::adap::CimInstance& instance, const char* name,
                                            const char* context, env::TraceLevel level) {
    CimValue value = instance.getProperty(name);
    if (!value.isNul())
        return value;
    if (level == env::TRACE_ERROR)
        env::Trace::traceErrorFormat("%s: %s is NUL", context, name);
    else
        env::Trace::traceDebugFormat("%s: %s is NUL", context, name);
    return std::nullopt;
}

// What a create or modify stores: the integral attributes by id and the data bytes.
struct CommandRequestValues {
    std::map<int, long long> values;
    std::vector<long long> data;
};

// Reads the target fields, the parameter, the size and the data of the instance; an absent or null
// one is taken as 0 (no bytes), traced at `level`.
void readCommandRequestFields(const cim::adap::CimInstance& instance, const char* context, env::TraceLevel level,
                              CommandRequestValues& into) {
    for (CommandRequestField const& field : CMD_REQUEST_TARGET_FIELDS) {
        std::optional<CimValue> const given = commandRequestGiven(instance, field.name, context, level);
        into.values[field.id] = given ? commandRequestNumber(given->getValue()) : 0;
    }
    if (std::optional<CimValue> const given = commandRequestGiven(instance, CMD_REQUEST_DATA, context, level))
        for (std::string const& element : given->getValueCollection())
            into.data.push_back(commandRequestNumber(element));
}

// Gives `request` the integral attributes and the data collection of `from`.
void fillCommandRequest(CommandParameters& request, const CommandRequestValues& from) {
    for (auto const& value : from.values)
        request.addAttribute(value.first, new fwk::dtype::IntegralValue(value.second));
    auto* bytes = new fwk::dtype::CollectionAttribute();
    request.addAttribute(CommandParameters::KEY_DATA, bytes);
    for (long long byte : from.data)
        bytes->addElement(new fwk::dtype::IntegralValue(byte));
}

// The requests' home, made in `transaction` when it does not exist yet. Inside the transaction no
// other writer can make it meanwhile.
fwk::dtype::TopLevelSystem* commandRequestHome(fwk::dvapi::UpdateTransaction& transaction) {
    {
        fwk::rep::RepositoryReadLock hold;
        auto* home = dynamic_cast<vxk::dtype::CommandRequests*>(
            fwk::rep::RepositoryQueryIntf::getInstance(vxk::dtype::CommandRequests::homeOid(), false));
        if (home != nullptr)
            return home;
    }
    auto home = std::make_unique<vxk::dtype::CommandRequests>();
    fwk::dtype::TopLevelSystem* made = home.get();
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), home.get());
    home.release();  // the transaction's from here on
    return made;
}

// The OID and system of the request the path names, copied under a read hold; false when none.
bool commandRequestOf(VexKitCmdProvider& provider, const cim::adap::CimObjectPath& path,
                      fwk::dtype::OID& oid, fwk::dtype::TopLevelSystem*& system, const char* context,
                      const char* notRequest) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> const found = provider.getMappedObjectList(&path);
    if (found == nullptr || found->empty())
        return false;
    auto* request = dynamic_cast<CommandParameters*>(found->front());
    QVK_VERIFY(request != nullptr, context, notRequest);
    oid = request->getOID();
    system = request->getTopLevelSystem();
    return true;
}

} // namespace

VexKitCmdProvider::VexKitCmdProvider(cim::prov::ProviderFacade* dispatcher) : RowProvider(dispatcher, CMD_REQUEST_ROWS) {}

VexKitCmdProvider::~VexKitCmdProvider() = default;

kit::ObjectList VexKitCmdProvider::all() {
    kit::ObjectList found(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(CommandParameters)));
    return found != nullptr ? std::move(found) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

kit::ObjectList VexKitCmdProvider::byKey(const kit::ParsedKey& key) {
    kit::ObjectList found = CommandParameters::withInstanceId(key.head);
    if (found->size() > 1)
        found->resize(1);
    return found;
}

RequestView VexKitCmdProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "VexKitCmdProvider::populateNonKeyAttributes";
    QVK_VERIFY(object != nullptr, step, "RepositoryObject is NULL");
    auto* request = dynamic_cast<CommandParameters*>(object);
    QVK_VERIFY(request != nullptr, step, "Dynamic cast of RepositoryObject failed");
    RequestView view;
    view.instanceId = request->getValueAttributeStr(CommandParameters::KEY_OID);
    for (int id = CommandParameters::KEY_CMD_TYPE; id <= CommandParameters::KEY_ARRAY_REF; ++id) {
        if (id == CommandParameters::KEY_DATA || id == CommandParameters::KEY_OID)
            continue;
        if (auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(request->getAttribute(id)))
            view.values[id] = value->getIntValue();
    }
    if (auto* data = dynamic_cast<fwk::dtype::CollectionAttribute*>(request->getAttribute(CommandParameters::KEY_DATA))) {
        fwk::dtype::CollectionIterator it = data->iterator();
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* byte = it.nextValue();
            view.data.push_back(byte == nullptr ? 0 : byte->getIntValue());
        }
    }
    return view;
}

kit::Rows<kit::ParameterRow> VexKitCmdProvider::writtenProperties(bool creation) const {
    if (!creation)
        return kit::Rows<kit::ParameterRow>{nullptr, 0};  // a modification answers every failure its own way
    std::vector<kit::ParameterRow> const& rows = commandRequestWritten();
    return kit::Rows<kit::ParameterRow>{rows.data(), rows.size()};
}

std::unique_ptr<cim::adap::CimObjectPath> VexKitCmdProvider::createInstance(const cim::adap::CimObjectPath& path,
                                                                           const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("VexKitCmdProvider::createInstance");
    kit::RequestScope scope;
    try {
        CimValue const id = instance.getProperty("InstanceID");
        if (id.isNul()) {
            env::Trace::traceErrorFormat("%s: INSTANCEID (required) is NUL, no new instance is created.", fl.name());
            throw cim::adap::CimException(fl.name(), 4, "INSTANCEID (required) is NUL", __LINE__, __FILE__);
        }
        std::string const instanceId = id.getValue();
        {
            fwk::rep::RepositoryReadLock hold;
            if (!CommandParameters::withInstanceId(instanceId)->empty()) {
                env::Trace::traceErrorFormat("%s InstanceID not unique, no new instance/object is created",
                                             fl.name());
                throw cim::adap::CimException(fl.name(), 4, "Object of same InstanceID already exists", __LINE__,
                                              __FILE__);
            }
        }
        CommandRequestValues values;
        CimValue const type = instance.getProperty("CmdType");
        if (type.isNul()) {
            env::Trace::traceErrorFormat("%s: CmdType is NUL", fl.name());
            throw cim::adap::CimException(fl.name(), 4, "Command type attribute cannot be null", __LINE__, __FILE__);
        }
        values.values[CommandParameters::KEY_CMD_TYPE] = commandRequestNumber(type.getValue());
        CimValue const command = instance.getProperty("Cmd");
        if (command.isNul()) {
            env::Trace::traceErrorFormat("%s: Cmd is NUL", fl.name());
            throw cim::adap::CimException(fl.name(), 4, "Command  attribute cannot be null", __LINE__, __FILE__);
        }
        values.values[CommandParameters::KEY_CMD] = commandRequestNumber(command.getValue());
        readCommandRequestFields(instance, fl.name(), env::TRACE_DEBUG, values);
        std::optional<CimValue> const returnCode = commandRequestGiven(instance, "ReturnCode", fl.name(), env::TRACE_DEBUG);
        values.values[CommandParameters::KEY_RETURN_CODE] = returnCode ? commandRequestNumber(returnCode->getValue()) : 0;

        fwk::dtype::OID const oid = computl::Util::makeOid(nullptr, instanceId.c_str());
        fwk::dvapi::UpdateTransaction transaction;
        auto request = std::make_unique<CommandParameters>(oid, commandRequestHome(transaction));
        request->addAttribute(cmdattr::ELEMENT_NAME, computl::Util::makeStringValue(""));
        request->addAttribute(CommandParameters::KEY_OID, computl::Util::makeOidStringValue(oid));
        fillCommandRequest(*request, values);
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), request.get());
        request.release();
        transaction.end();

        auto result = std::make_unique<cim::adap::CimObjectPath>(path);
        result->setKeys({{"InstanceID", CimValue(instanceId, cim::adap::STRING)}});
        return result;
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

std::unique_ptr<cim::adap::CimObjectPath> VexKitCmdProvider::updateInstance(const cim::adap::CimObjectPath& path,
                                                                           const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("VexKitCmdProvider::updateInstance");
    kit::RequestScope scope;
    try {
        fwk::dtype::OID oid;
        fwk::dtype::TopLevelSystem* system = nullptr;
        if (!commandRequestOf(*this, path, oid, system, fl.name(), "CmdPrms is NULL")) {
            env::Trace::traceErrorFormat("%s - VexKitCmd instance not found", fl.name());
            return nullptr;
        }
        // Every changeable field is read; an absent one becomes 0. The InstanceID comes from the
        // path and the ReturnCode stays the last run's.
        CommandRequestValues values;
        for (auto const& required : {std::make_pair("CmdType", CommandParameters::KEY_CMD_TYPE),
                                     std::make_pair("Cmd", CommandParameters::KEY_CMD)}) {
            std::optional<CimValue> const given = commandRequestGiven(instance, required.first, fl.name(), env::TRACE_ERROR);
            values.values[required.second] = given ? commandRequestNumber(given->getValue()) : 0;
        }
        readCommandRequestFields(instance, fl.name(), env::TRACE_ERROR, values);
        auto change = std::make_unique<CommandParameters>(oid, system);
        fillCommandRequest(*change, values);
        fwk::dvapi::UpdateTransaction transaction;
        // A request deleted since the look-up refuses the delivery, and the change stays ours.
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.get());
        change.release();
        transaction.end();
        return std::make_unique<cim::adap::CimObjectPath>(path);
    } catch (env::QelaException&) {
        throw cim::adap::CimException(fl.name(), 1, "update operation failed", __LINE__, __FILE__);
    }
}

void VexKitCmdProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("VexKitCmdProvider::deleteInstance");
    kit::RequestScope scope;
    fwk::dtype::OID oid;
    fwk::dtype::TopLevelSystem* system = nullptr;
    if (!commandRequestOf(*this, path, oid, system, fl.name(), "Dynamic cast of RepositoryObject failed"))
        throw cim::adap::CimException(fl.name(), 6, "The specified object was not found", __LINE__, __FILE__);
    try {
        fwk::dvapi::UpdateTransaction transaction;
        // A bare object of the request's OID: the commit removes the stored one and frees both.
        auto carrier = std::make_unique<CommandParameters>(oid, system);
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), carrier.get());
        carrier.release();
        transaction.end();
    } catch (env::QelaException&) {
        throw cim::adap::CimException(fl.name(), 1, "Deletion operation failed", __LINE__, __FILE__);
    }
}

} // namespace cim::prov::smi13::dod::vendor
