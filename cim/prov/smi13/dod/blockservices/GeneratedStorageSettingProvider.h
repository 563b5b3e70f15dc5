#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_GENERATEDSTORAGESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_GENERATEDSTORAGESETTINGPROVIDER_H

// Provider of "QVK_GeneratedStorageSetting": the storage settings clients asked for, made by the
// pool capabilities' CreateSetting or by a client's CreateInstance, stored (and persisted) as
// vxk::dtype::GeneratedStorageSetting repository objects. Shows, creates, modifies and deletes them.
//
// Written on the provider kit: its properties are attribute rows over one snapshot of the stored
// setting, those of the controller line shown only there.
//
// Threads: no state of its own. Instance operations run under the template's read lock; the
// intrinsic writes run without it and change the repository in one update transaction each. Every
// creation of a generated setting (here and in both CreateSetting methods) takes creationMutex()
// before the repository's locks, so that checking a name and storing it are one step.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"
#include "env/Lasting.h"
#include "env/Mutex.h"
#include "vxk/dtype/Controller.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// The phrases that tell a volume setting from a pool setting, in InstanceID and ElementName.
inline const std::string& ELEMENT_NAME_STRING = env::lastingText("Generated Storage Setting for Creating Storage Volumes");
inline const std::string& ELEMENT_NAME_STRING_PARENT = env::lastingText("Generated Storage Setting for Creating Storage Pools");

// The method frame of the two pool capabilities classes that make settings: a repository or CIM
// failure is traced with its code and message, any other standard exception with its text, both
// at ERROR and answered "4"; anything else passes on.
void traceCapabilitiesFailure(const char* step);
inline constexpr cim::prov::kit::FailurePolicy CAPABILITIES_METHOD_FAILURE =
    cim::prov::kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR)
        .answering("4").tracedBy(&traceCapabilitiesFailure);

// The steps the methods of the three pool capabilities classes (the pool's, the parent pool's
// and the integrated parent pool's) take alike.
//
// `object` as a Controller; anything else fails under `context` as "Controller Object is NULL".
vxk::dtype::Controller* capabilitiesControllerOf(fwk::dtype::RepositoryObject* object, const char* context);
// The text of the object's OID, up to its first NUL.
std::string capabilitiesOidTextOf(fwk::dtype::RepositoryObject* object);
// A method that takes no input parameters and was given some: ERROR "<step> - input parameters
// are not supported", true (the method answers "invalid parameter").
bool capabilitiesRefuseInputs(const cim::adap::CimPropertyMap& in, const char* step);
// What the three classes' CreateSetting takes: the one SettingType, without which it answers "5".
inline constexpr cim::prov::kit::ParameterRow CREATE_SETTING_ARGUMENTS[] = {
    {"SettingType", cim::adap::UINT16, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::REQUIRED},
};
// The stripe depth of a stripe code, in bytes as decimal text: 2^code blocks of `blockSize` bytes.
std::string capabilitiesStripeDepthOf(long long code, double blockSize);
// The depths of the codes `min` to `max` in order, each traced at DEBUG "<step> - stripeDepth: <d>"
// unless `step` is null.
std::vector<std::string> capabilitiesStripeDepthsOf(long long min, long long max, double blockSize, const char* step);
// The capabilities instance a CreateSetting copies its defaults from: that of `path`, got from
// the provider filed under `key`. No such provider: INFO "<step>: Provider not found" and a
// QelaException (code 4, "Provider not found").
std::unique_ptr<cim::adap::CimInstance> capabilitiesToCopy(cim::prov::ProviderFacade* dispatcher, const char* key,
                                                           const cim::adap::CimObjectPath& path, const char* step);
// The text of the instance's property `name`; "" when it is null.
std::string capabilitiesPropertyText(const cim::adap::CimInstance& instance, const std::string& name);
// What every made setting names first: the object it was made for (1), its drive count (2), RAID
// level (3) and spanning (4), and the OID text of its controller (6).
void writeMadeSettingOrigin(fwk::dtype::RepositoryObject& setting, const std::function<void(int, const std::string&)>& text,
                            const std::string& owner, long long drives, long long raidLevel, long long spanned,
                            const std::string& systemOid);

// What an instance shows of one generated setting, copied under the read hold.
struct GeneratedSettingValues {
    std::string instanceId;
    bool volumeSetting = false;   // made for volumes (else for pools)
    bool controllerLine = false;  // the controller line's values are shown
    bool parity = false;          // the setting's own parity layout is shown
    std::string systemName;
    cim::prov::kit::AttributeTexts attributes;
};

class GeneratedStorageSettingProvider : public cim::prov::kit::RowProvider<GeneratedSettingValues> {
public:
    explicit GeneratedStorageSettingProvider(cim::prov::ProviderFacade* facade);
    ~GeneratedStorageSettingProvider() override;

    std::unique_ptr<cim::adap::CimObjectPath> createInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    void deleteInstance(const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // The InstanceID and the setting's properties a creation or a modification reads, one value each.
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool creation) const override;

    // Held by every creator of a generated setting from choosing its InstanceID to the end of the
    // transaction that stores it; taken before any repository lock.
    static env::Mutex& creationMutex();
    // True when a generated setting with this InstanceID is stored. Takes no repository lock of
    // its own beyond the query's.
    static bool isInstanceIdInUse(const std::string& instanceId);
    // The SettingType argument of a CreateSetting method: true, with `type` set, when it is given
    // and asks for a default or a goal setting; false when it is left out or asks for another.
    // A value sent is read, NULL or not: one that holds no single text throws its
    // cim::adap::CimValueError (the method answers it as a failure, "4").
    static bool readSettingType(const cim::adap::CimPropertyMap& in, std::string& type);
    // Sets a text attribute of a setting being made.
    using SettingText = std::function<void(int key, const std::string& value)>;
    // Stores the setting a CreateSetting method made. Under creationMutex() it takes the first
    // InstanceID `stem` + n that is not in use (n counting on from `counter`), sets what every
    // made setting holds (the InstanceID as keys 0 and 5, the setting type as 7, 15-17 "100", 18
    // "1", 26 "3", 27 and 28 "2", 31 true), lets `fill` add the rest, and stores it under `system`
    // in one update transaction. Returns the new setting's path in `nameSpace`. With
    // `usageDefaults` false the delta reservations (15-17) and cache usages (26-28) stay unset.
    static cim::adap::CimObjectPath storeMadeSetting(
        std::uint32_t& counter, const std::string& stem, fwk::dtype::TopLevelSystem* system,
        const std::string& settingType, const std::string& nameSpace,
        const std::function<void(fwk::dtype::RepositoryObject& setting, const SettingText& text)>& fill,
        bool usageDefaults = true);

protected:
    cim::prov::kit::ObjectList all() override;
    // The setting whose InstanceID is the key's whole text.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    GeneratedSettingValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    GeneratedSettingValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_GENERATEDSTORAGESETTINGPROVIDER_H
