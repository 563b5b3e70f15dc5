// Security and secure erase of a controller-line controller, through the controller object, the
// controller-line facade and the card library against the simulated card. The card answers the
// security commands as the test injects (it keeps no key of its own), so each test decides
// whether the firmware accepts a command.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

namespace {

using adaptertest::AdapterSandbox;
using adaptertest::SimCard;
using fwk::dtype::RepositoryObject;

constexpr uint32_t OP_CREATE_KEY = 0x01150100;
constexpr uint32_t OP_REPLACE_KEY = 0x01150700;
constexpr uint32_t OP_DISABLE_SECURITY = 0x01150900;
constexpr uint32_t OP_FOREIGN_KEY = 0x01150800;
constexpr uint32_t OP_BREAK_LOCK_ERASE = 0x020C0100;
constexpr uint32_t OP_ERASE_PD_START = 0x020F0100;
constexpr uint32_t OP_ERASE_LD_START = 0x03130100;
constexpr uint32_t OP_MAKE_VD_SECURE = 0x030C0000;
constexpr uint32_t REFUSED = 0xFFFFFFFF;

std::vector<RepositoryObject*> objectsOf(std::type_info const& type) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list ? std::vector<RepositoryObject*>(list->begin(), list->end()) : std::vector<RepositoryObject*>();
}

bool tracedAnywhere(std::string const& text) {
    for (std::string const& line : envtest::logLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class Security : public ::testing::Test {
protected:
    void SetUp() override {
        m_Sandbox.startup();
        for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::QuorvanHba))) {
            auto* root = dynamic_cast<vxk::dtype::QuorvanHba*>(object);
            if (root != nullptr && root->getControllerId() == 0) m_Qv = root;
        }
        for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::RombController)))
            m_Romb = dynamic_cast<vxk::dtype::RombController*>(object);
        ASSERT_NE(nullptr, m_Qv);
        ASSERT_NE(nullptr, m_Romb);
        // Every trace line goes to the log, so the tests can look for secrets in it.
        env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
        envtest::removeLog();
    }
    void TearDown() override {
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        SimCard::get().clearFaults();
    }
    // The firmware answers `status` to the next `times` commands with the opcode.
    static void answer(uint32_t opcode, uint8_t status, int times = 1) {
        SimCard::get().injectStatus(0, opcode, status, times);
    }
    static std::vector<long long> lockKeyValues() {
        std::vector<long long> values;
        for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::Controller)))
            if (object->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == 0)
                values.push_back(object->getValueAttributeInt(vxk::dtype::Controller::KEY_LOCK_KEY_ASSIGNED));
        return values;
    }
    // A drive of controller 0, whose commands the injected answers reach.
    uint32_t firstDriveOfController0() {
        for (RepositoryObject* drive : objectsOf(typeid(vxk::dtype::PhysicalDrive)))
            if (dynamic_cast<fwk::dtype::Component*>(drive)->getTopLevelSystem() == m_Qv)
                return static_cast<uint32_t>(drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID));
        ADD_FAILURE() << "controller 0 has no drive";
        return 0;
    }
    static size_t jobCount() {
        return objectsOf(typeid(vxk::dtype::PdSecureEraseJobComponent)).size() +
               objectsOf(typeid(vxk::dtype::LdSecureEraseJobComponent)).size();
    }

    AdapterSandbox m_Sandbox;
    vxk::dtype::QuorvanHba* m_Qv = nullptr;
    vxk::dtype::RombController* m_Romb = nullptr;
};

TEST_F(Security, CreatingAndRemovingTheLockKeyMarksTheControllerAndTracesNoSecret) {
    std::string newKey = "Secret-Key-0001", keyId = "KeyIdent-42", current, phrase = "pass phrase xyz";
    answer(OP_CREATE_KEY, 0);
    ASSERT_EQ(0u, m_Qv->initiateSecurity(newKey, keyId, current, phrase));
    ASSERT_FALSE(lockKeyValues().empty());
    for (long long value : lockKeyValues()) EXPECT_EQ(1, value);

    answer(OP_DISABLE_SECURITY, 0);
    ASSERT_EQ(0u, m_Qv->disableSecurity());
    for (long long value : lockKeyValues()) EXPECT_EQ(0, value);

    for (char const* secret : {"Secret-Key-0001", "KeyIdent-42", "pass phrase xyz"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(tracedAnywhere(secret));
    }
}

TEST_F(Security, AFailedCreationOrReplacementLeavesTheRepositoryAlone) {
    std::vector<long long> const before = lockKeyValues();
    std::string newKey = "NewKey", keyId = "Id", current, phrase = "phrase";
    answer(OP_CREATE_KEY, 0x1B);
    EXPECT_NE(0u, m_Qv->initiateSecurity(newKey, keyId, current, phrase));
    EXPECT_EQ(before, lockKeyValues());

    // Replacement: the first command succeeds, the second (with the current key) fails.
    current = "OldKey";
    answer(OP_CREATE_KEY, 0);
    answer(OP_REPLACE_KEY, 0x1B);
    EXPECT_NE(0u, m_Qv->initiateSecurity(newKey, keyId, current, phrase));
    EXPECT_EQ(before, lockKeyValues());
}

// A key or pass phrase longer than its record field is refused, never cut, and nothing is sent:
// the firmware's answer to the opcode, which would be 0, is never asked for.
TEST_F(Security, TextsLongerThanTheirFieldsAreRefused) {
    std::string const fits33(33, 'k'), tooLong34(34, 'k');
    struct Row {
        char const* name;
        std::string newKey, keyId, current, phrase;
    } rows[] = {
        {"new key of 33", fits33, "id", "", "phrase"},
        {"new key of 33 replacing one", fits33, "", "old", ""},
        {"pass phrase of 34", "key", "id", "", tooLong34},
        {"key identifier of 257", "key", std::string(257, 'i'), "", "phrase"},
        {"current key of 34", "key", "", tooLong34, ""},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        answer(OP_CREATE_KEY, 0);
        EXPECT_EQ(REFUSED, m_Qv->initiateSecurity(row.newKey, row.keyId, row.current, row.phrase));
        SimCard::get().clearFaults();
    }
    for (long long value : lockKeyValues()) EXPECT_EQ(0, value);

    std::string key(32, 'k'), id = "id", none, phrase = fits33;
    answer(OP_CREATE_KEY, 0);
    EXPECT_EQ(0u, m_Qv->initiateSecurity(key, id, none, phrase));

    answer(OP_FOREIGN_KEY, 0, 2);
    EXPECT_EQ(0u, m_Qv->setForeignSecurityKey(std::string(32, 'f')));
    EXPECT_EQ(REFUSED, m_Qv->setForeignSecurityKey(std::string(33, 'f')));
}

TEST_F(Security, BreakingALockPicksItsActionOrRefuses) {
    uint32_t const deviceId = firstDriveOfController0();
    vxk::dtype::QuorvanHba* system = m_Qv;
    // The simulated drive does not offer the unlock operation: without a foreign lock, refused.
    EXPECT_EQ(50u, system->breakDriveLock(deviceId, false));
    answer(OP_BREAK_LOCK_ERASE, 0);
    EXPECT_EQ(0u, system->breakDriveLock(deviceId, true));
    answer(OP_BREAK_LOCK_ERASE, 0x0C);
    EXPECT_NE(0u, system->breakDriveLock(deviceId, true));
}

TEST_F(Security, SecureEraseStartsCreateConsecutiveJobsOnlyOnSuccess) {
    uint32_t const deviceId = firstDriveOfController0();
    vxk::dtype::QuorvanHba* system = m_Qv;
    size_t const jobsBefore = jobCount();

    bool started = false;
    std::string jobId = "unchanged";
    answer(OP_ERASE_PD_START, 0x0C);
    EXPECT_NE(0u, system->secureEraseStartPD(deviceId, 0, 0, 1, started, jobId));
    EXPECT_FALSE(started);
    EXPECT_EQ("unchanged", jobId);
    EXPECT_EQ(jobsBefore, jobCount());

    answer(OP_ERASE_PD_START, 0);
    ASSERT_EQ(0u, system->secureEraseStartPD(deviceId, 0xAA, 0x55, 0x80, started, jobId));
    EXPECT_TRUE(started);
    std::string const first = jobId;
    started = false;
    answer(OP_ERASE_LD_START, 0);
    ASSERT_EQ(0u, system->secureEraseStartLD(0, 0, 0, 2, 1, started, jobId));
    EXPECT_TRUE(started);
    EXPECT_EQ(std::stoll(first) + 1, std::stoll(jobId));
    EXPECT_EQ(jobsBefore + 2, jobCount());
}

// Securing a logical drive: a firmware refusal changes nothing; on success the pool reads as
// secured and the logical drive was refreshed in the same transaction.
TEST_F(Security, SecuringAVolumeMarksItsPoolOnlyOnSuccess) {
    vxk::dtype::VirtualDisk* vd = nullptr;
    for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::VirtualDisk)))
        if (dynamic_cast<fwk::dtype::Component*>(object)->getTopLevelSystem() == m_Qv &&
            object->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID) == 0)
            vd = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
    vxk::dtype::Pool* pool = nullptr;
    for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::Pool)))
        if (dynamic_cast<fwk::dtype::Component*>(object)->getTopLevelSystem() == m_Qv && pool == nullptr)
            pool = dynamic_cast<vxk::dtype::Pool*>(object);
    ASSERT_NE(nullptr, vd);
    ASSERT_NE(nullptr, pool);
    fwk::dtype::OID const poolOid = pool->getOID();
    auto encryptionOfPool = [&]() -> std::string {
        for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::Pool)))
            if (!(object->getOID() < poolOid) && !(poolOid < object->getOID())) {
                fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(vxk::dtype::Pool::KEY_ENCRYPTION);
                return value == nullptr ? "<absent>" : std::to_string(value->getIntValue());
            }
        return "<no pool>";
    };
    std::string const before = encryptionOfPool();
    ASSERT_NE("1", before);

    for (uint8_t refusal : {76, 80, 27}) {
        answer(OP_MAKE_VD_SECURE, refusal);
        EXPECT_EQ(refusal, m_Qv->makeVDSecure(0, vd, pool));
        EXPECT_EQ(before, encryptionOfPool());
    }
    answer(OP_MAKE_VD_SECURE, 0);
    ASSERT_EQ(0u, m_Qv->makeVDSecure(0, vd, pool));
    EXPECT_EQ("1", encryptionOfPool());
}

// The integrated-RAID controller object refuses every security operation and sends nothing.
TEST_F(Security, IntegratedRaidControllersRefuse) {
    std::string a = "k", b = "i", c, d = "p";
    bool started = false;
    std::string jobId;
    auto expectRefusal = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (env::QelaException& e) {
            EXPECT_EQ(2, e.getErrorCode());
        }
    };
    expectRefusal([&] { m_Romb->initiateSecurity(a, b, c, d); });
    expectRefusal([&] { m_Romb->disableSecurity(); });
    expectRefusal([&] { m_Romb->breakDriveLock(1, true); });
    expectRefusal([&] { m_Romb->secureEraseStartPD(1, 0, 0, 0, started, jobId); });
    expectRefusal([&] { m_Romb->secureEraseStartLD(0, 0, 0, 0, 0, started, jobId); });
    expectRefusal([&] { m_Romb->setForeignSecurityKey("k"); });
    EXPECT_FALSE(tracedAnywhere("\"k\""));
}

}  // namespace
