#ifndef TESTS_CIM_SMI13_INTEGRATEDRAIDFIXTURE_H
#define TESTS_CIM_SMI13_INTEGRATEDRAIDFIXTURE_H

// The integrated-RAID block-services providers through the CIM host over the integrated-RAID
// stand-in (integrated-RAID controller 500605B0000A0000 with further unconfigured-good drives from
// device id 4 on; initiator-target controller 500605B0000B0000) and the simulated card: the
// stand-in's controls, the method answers as the host prints them, and the stored objects the
// tests edit.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"

#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace ctrltest {
namespace integrated {

inline const std::string IR_SAS = "500605B0000A0000";
inline const std::string IT_SAS = "500605B0000B0000";
inline constexpr unsigned long long DRIVE_BYTES = 585937500ULL * 512;  // each stand-in drive

template <typename Fn>
inline Fn tjControl(const char* name) {
    void* handle = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        handle = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW);
    void* symbol = handle == nullptr ? nullptr : dlsym(handle, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("the integrated-RAID stand-in lacks ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// "out <name> = <value>" of a method answer; "<absent>" when there is none.
inline std::string outOf(const std::vector<std::string>& items, const std::string& name) {
    std::string const marker = "out " + name + " = ";
    for (std::string const& item : items)
        if (item.compare(0, marker.size(), marker) == 0)
            return item.substr(marker.size());
    return "<absent>";
}

// The paths of a printed REF array "{ns:Class.keys,ns:Class.keys}".
inline std::vector<std::string> pathsOf(std::string text) {
    std::vector<std::string> paths;
    if (text.size() < 2 || text.front() != '{')
        return paths;
    text = text.substr(1, text.size() - 2);
    std::string const start = "root/";
    std::string::size_type from = 0;
    while (from < text.size()) {
        std::string::size_type next = text.find("," + start, from + 1);
        paths.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos)
            break;
        from = next + 1;
    }
    return paths;
}

// A reference a method handed out, as the host reads it back ("//host/ns:..." to "root/qvk:...").
inline std::string local(const std::string& reference) {
    std::string::size_type const at = reference.find("QVK_");
    return at == std::string::npos ? reference : "root/qvk:" + reference.substr(at);
}

inline std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (std::string const& path : paths)
        text += (text.empty() ? "" : "|") + path;
    return text;
}

class IntegratedRaidTest : public ControllerProviderTest {
protected:
    // Unconfigured-good drives added from device id 4 on.
    virtual uint16_t addedDrives() const { return 2; }

    void SetUp() override {
        tjControl<void (*)()>("VeltolibTjReset")();
        auto addDrive = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
        for (uint16_t device = 4; device < 4 + addedDrives(); ++device)
            ASSERT_EQ(0u, addDrive(IR_ID, device, 0, 0));
        ControllerProviderTest::SetUp();
    }

    static std::string service(const std::string& sas) {
        return "root/qvk:QVK_IntegratedStorageConfigurationService.CreationClassName=\""
               "QVK_IntegratedStorageConfigurationService\",Name=\"" + sas +
               "_IntegratedStorageConfigurationService\",SystemCreationClassName=\"QVK_IntegratedRAIDController\","
               "SystemName=\"" + sas + "\"";
    }
    static std::string parentPool(const std::string& sas) {
        return "root/qvk:QVK_IntegratedParentStoragePool.InstanceID=\"" + sas + "\"";
    }
    static std::string capabilities(const std::string& sas) {
        return "root/qvk:QVK_IntegratedParentStoragePoolCapabilities.InstanceID=\"" + sas + "\"";
    }
    // A new generated goal of the controller (asserts success).
    std::string createGoal(const std::string& sas) {
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(capabilities(sas), "CreateSetting", {"SettingType=3"}, &out));
        return outOf(out, "NewSetting");
    }
    // A new pool of the added drives 4 and 5 (available extents 1 and 2) from a new goal: its path
    // (asserts success).
    std::string poolOfTheAddedDrives() {
        std::vector<std::string> const extents = availableExtents(IR_SAS);
        EXPECT_EQ(3u, extents.size());
        if (extents.size() != 3)
            return "";
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                              {"Goal:ref=" + createGoal(IR_SAS), "InExtents:ref[]=" + joined({extents[1], extents[2]})},
                              &out));
        return outOf(out, "Pool");
    }
    std::vector<std::string> availableExtents(const std::string& sas) {
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(parentPool(sas), "GetAvailableExtents", {}, &out));
        return pathsOf(outOf(out, "AvailableExtents"));
    }
    std::size_t storedOf(const std::type_info& type) {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> all(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        std::size_t count = 0;
        for (fwk::dtype::RepositoryObject* object : *all)
            count += object->getTopLevelSystem() != nullptr &&
                     object->getTopLevelSystem() == controllerSystem(IR_ID);
        return count;
    }
    // The stored setting a NewSetting reference names.
    static vxk::dtype::GeneratedStorageSetting* storedSetting(const std::string& reference) {
        for (auto* setting : cimtest::objectsOf<vxk::dtype::GeneratedStorageSetting>())
            if (contains(reference, "\"" + setting->getValueAttributeStr(0) + "\""))
                return setting;
        return nullptr;
    }
    // The setting's protection-information type changed, or (empty) removed as a first-generation
    // controller's setting has none.
    static void editPIType(const std::string& reference, const std::string& type) {
        vxk::dtype::GeneratedStorageSetting* stored = storedSetting(reference);
        ASSERT_NE(nullptr, stored);
        auto* copy = new vxk::dtype::GeneratedStorageSetting(stored->getOID(), stored->getTopLevelSystem());
        stored->forEachAttribute([&](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != 30)
                copy->addAttribute(key, attribute->deepCopy());
        });
        if (!type.empty())
            copy->addAttribute(30, new fwk::dtype::StringValue(type.c_str()));
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, stored);
        });
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, copy);
        });
    }
    // The added drives 4 and 5 with PI eligibility and type.
    void setDrivesPI(long long eligible, long long type) {
        for (auto* drive : cimtest::objectsOf<vxk::dtype::PhysicalDrive>())
            if (drive->getTopLevelSystem() == controllerSystem(IR_ID) &&
                drive->getValueAttributeInt(vxk::dtype::pdattr::REF_DEVICE_ID) >= 4)
                cimtest::modifyInts(drive, {{vxk::dtype::pdattr::PI_ELIGIBLE, eligible}, {vxk::dtype::pdattr::PI_TYPE, type}});
    }
    fwk::dtype::TopLevelSystem* controllerSystem(uint32_t ctrlId) {
        for (vxk::dtype::Controller* c : cimtest::objectsOf<vxk::dtype::Controller>())
            if (c->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == ctrlId)
                return c->getTopLevelSystem();
        return nullptr;
    }
};

} // namespace integrated
} // namespace ctrltest

#endif // TESTS_CIM_SMI13_INTEGRATEDRAIDFIXTURE_H
