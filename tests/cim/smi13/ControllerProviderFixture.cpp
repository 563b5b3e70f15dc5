#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "cardlib/records/VkPacket.h"
#include "standins/drovlib/DrovLib.h"
#include "standins/drovlib/SimCmdControl.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace ctrltest {

namespace {

// A symbol of a library already loaded in the process (the simulated card, the stand-in).
void* loadedSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        handle = dlopen(library, RTLD_NOW);
    if (handle == nullptr)
        throw std::runtime_error(std::string(library) + " cannot be loaded");
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string(library) + " lacks " + name);
    return symbol;
}

} // namespace

std::vector<uint8_t> lastDcmd(uint32_t ctrlId, uint32_t opcode) {
    using Fn = int (*)(uint32_t, uint32_t, DrovSimRequest*);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimLastRequest"));
    auto request = std::make_unique<DrovSimRequest>();
    if (fn(ctrlId, opcode, request.get()) != 0)
        return {};
    std::vector<uint8_t> bytes(request->mbox, request->mbox + sizeof request->mbox);
    bytes.insert(bytes.end(), request->data, request->data + request->recorded);
    return bytes;
}

uint32_t dcmdCount(uint32_t ctrlId, uint32_t opcode) {
    using Fn = uint32_t (*)(uint32_t, uint32_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCommandCount"));
    return fn(ctrlId, opcode);
}

FlashRecord lastFlash(uint32_t ctrlId) {
    using Fn = int (*)(uint32_t, uint32_t*, uint32_t*, uint32_t*);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdLastFlash"));
    FlashRecord r;
    EXPECT_EQ(0, fn(ctrlId, &r.size, &r.sum, &r.count));
    return r;
}

void setSilent(uint32_t ctrlId, bool silent) {
    using Fn = int (*)(uint32_t, int);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimSetSilent"));
    fn(ctrlId, silent ? 1 : 0);
}

namespace {
DrovSimMaintState maintState(uint32_t ctrlId) {
    using Fn = int (*)(uint32_t, DrovSimMaintState*);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdMaintState"));
    DrovSimMaintState state{};
    EXPECT_EQ(0, fn(ctrlId, &state));
    return state;
}
} // namespace

int linkSpeedCode(uint32_t ctrlId, int phy) {
    return maintState(ctrlId).linkSpeed[phy];
}

uint32_t foreignConfigs(uint32_t ctrlId) {
    return maintState(ctrlId).foreignConfigs;
}

void setForeignConfigs(uint32_t ctrlId, uint32_t count) {
    using Fn = int (*)(uint32_t, uint32_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdSetForeignConfigs"));
    EXPECT_EQ(0, fn(ctrlId, count));
}

void setFwAllowedOps(uint32_t ctrlId, bool on) {
    using Fn = int (*)(uint32_t, int);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdSetFwAllowedOps"));
    EXPECT_EQ(0, fn(ctrlId, on ? 1 : 0));
}

void setFirmwareTime(uint32_t ctrlId, uint32_t seconds) {
    using Fn = int (*)(uint32_t, uint32_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdSetFirmwareTime"));
    EXPECT_EQ(0, fn(ctrlId, seconds));
}

int cardDeletesVolume(uint32_t ctrlId, uint8_t targetId) {
    using Fn = int (*)(uint32_t, uint8_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimDeleteVolume"));
    return fn(ctrlId, targetId);
}

int cardCreatesVolume(uint32_t ctrlId, uint8_t raidLevel, std::vector<uint16_t> const& deviceIds) {
    using Fn = int (*)(uint32_t, uint8_t, uint16_t const*, uint32_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCreateVolume"));
    return fn(ctrlId, raidLevel, deviceIds.data(), static_cast<uint32_t>(deviceIds.size()));
}

int cardMakesVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef, uint64_t blocksPerDrive,
                           const char* name) {
    using Fn = int (*)(uint32_t, uint8_t, uint16_t, uint64_t, const char*);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCreateNamedVolumeInArray"));
    return fn(ctrlId, raidLevel, arrayRef, blocksPerDrive, name);
}

void setTargetsHandedOut(uint32_t ctrlId, bool on) {
    using Fn = int (*)(uint32_t, int);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdSetTargetsHandedOut"));
    EXPECT_EQ(0, fn(ctrlId, on ? 1 : 0));
}

uint32_t tjPacketCount(uint8_t type, uint8_t cmd) {
    using Fn = uint32_t (*)(uint8_t, uint8_t, _VK_LIB_CMD_PARAM_T*);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_VELTOLIBTJ_PATH, "VeltolibTjLastPacket"));
    return fn(type, cmd, nullptr);
}

void setPatrolReadWindow(uint32_t ctrlId, uint32_t statusReads) {
    using Fn = int (*)(uint32_t, uint32_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_DROVLIB_PATH, "DrovSimCmdSetPatrolReadWindow"));
    EXPECT_EQ(0, fn(ctrlId, statusReads));
}

void setTjDriveState(uint32_t ctrlId, uint16_t deviceId, uint16_t fwState) {
    using Fn = uint32_t (*)(uint32_t, uint16_t, uint16_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_VELTOLIBTJ_PATH, "VeltolibTjSetDriveState"));
    EXPECT_EQ(0u, fn(ctrlId, deviceId, fwState));
}

void setTjPciDeviceId(uint32_t ctrlId, uint16_t devId) {
    using Fn = uint32_t (*)(uint32_t, uint16_t);
    static Fn fn = reinterpret_cast<Fn>(loadedSymbol(QVK_VELTOLIBTJ_PATH, "VeltolibTjSetPciDeviceId"));
    EXPECT_EQ(0u, fn(ctrlId, devId));
}


std::string ControllerProviderTest::get(const std::string& path) {
    cimhost::Answer const a = m_Host->getInstance("root/qvk:" + path);
    EXPECT_EQ(0, a.rc) << path << ": " << a.message;
    return a.items.empty() ? "" : a.items[0];
}

int ControllerProviderTest::getStatus(const std::string& path) { return m_Host->getInstance("root/qvk:" + path).rc; }

std::string ControllerProviderTest::instanceOf(const std::string& className, const std::string& sas) {
    cimhost::Answer const all = instances(className);
    EXPECT_EQ(0, all.rc) << all.message;
    return itemWith(all.items, sas);
}

std::string ControllerProviderTest::invoke(const std::string& path, const std::string& method,
                                           const std::vector<std::string>& args, std::vector<std::string>* out) {
    cimhost::Answer const a = m_Host->invokeMethod(path, method, args);
    EXPECT_EQ(0, a.rc) << method << ": " << a.message;
    if (out != nullptr)
        *out = a.items;
    if (a.items.empty())
        return "<none>";
    std::string const first = a.items[0];
    std::string const prefix = "return = ";
    return first.compare(0, prefix.size(), prefix) == 0 ? first.substr(prefix.size()) : first;
}

namespace {

vxk::dtype::Controller* storedController(uint32_t ctrlId) {
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::IntegralValue const id(ctrlId);
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    return list == nullptr || list->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(list->front());
}

void modify(vxk::dtype::Controller* stored, const std::function<void(vxk::dtype::Controller&)>& fill) {
    fwk::dvapi::TransactionId transaction = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
    auto* change = new vxk::dtype::Controller(stored->getOID(), stored->getTopLevelSystem());
    fill(*change);
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change);
    fwk::dvapi::UpdateDeliveryIntf::endTransaction(transaction);
}

} // namespace

void ControllerProviderTest::setControllerText(uint32_t ctrlId, int id, const std::string& text) {
    vxk::dtype::Controller* stored = storedController(ctrlId);
    ASSERT_NE(nullptr, stored);
    modify(stored, [&](vxk::dtype::Controller& change) {
        change.addAttribute(id, new fwk::dtype::StringValue(text.c_str()));
    });
}

void ControllerProviderTest::setControllerAttributes(uint32_t ctrlId, std::vector<std::pair<int, long long>> changes) {
    vxk::dtype::Controller* stored = storedController(ctrlId);
    ASSERT_NE(nullptr, stored);
    modify(stored, [&](vxk::dtype::Controller& change) {
        for (auto const& c : changes)
            change.addAttribute(c.first, new fwk::dtype::IntegralValue(c.second));
    });
}

namespace {

// The first object of class T under controller `ctrlId`'s system gets attribute `id` = `value`.
template <typename T>
void setFirstOf(uint32_t ctrlId, int id, long long value) {
    vxk::dtype::Controller* controller = storedController(ctrlId);
    ASSERT_NE(nullptr, controller);
    T* first = nullptr;
    {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller->getTopLevelSystem(), typeid(T)));
        ASSERT_TRUE(list != nullptr && !list->empty());
        first = dynamic_cast<T*>(list->front());
    }
    ASSERT_NE(nullptr, first);
    fwk::dvapi::TransactionId transaction = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
    auto* change = new T(first->getOID(), first->getTopLevelSystem());
    change->addAttribute(id, new fwk::dtype::IntegralValue(value));
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change);
    fwk::dvapi::UpdateDeliveryIntf::endTransaction(transaction);
}

} // namespace

void ControllerProviderTest::setFirstVolumeAttribute(uint32_t ctrlId, int id, long long value) {
    setFirstOf<vxk::dtype::VirtualDisk>(ctrlId, id, value);
}

void ControllerProviderTest::setFirstDriveAttribute(uint32_t ctrlId, int id, long long value) {
    setFirstOf<vxk::dtype::PhysicalDrive>(ctrlId, id, value);
}

std::string ControllerProviderTest::sasOf(uint32_t ctrlId) {
    return vxk::dtype::InternalController::getControllerSasAddress(ctrlId);
}

} // namespace ctrltest
