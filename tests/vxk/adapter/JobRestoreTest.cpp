// Jobs across a restart of the repository, as the provider runs it: the persisted jobs come back
// through the provider's restore factory (the secure erases do not), the adapter's start-up asks
// the running ones for their state on the simulated card (a fast initialisation: its event log),
// and new job numbers stay above every restored one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"

namespace {

using adaptertest::AdapterSandbox;
using fwk::dtype::RepositoryObject;

std::string const R8 = "Sim RAID 8i:SIM00000001";

fwk::dtype::OID oidOf(std::string const& text) {
    return computl::Util::makeOid(static_cast<char const*>(nullptr), text.c_str());
}
RepositoryObject* job(unsigned number) {
    return fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::to_string(number)), false);
}

class JobRestore : public ::testing::Test {
protected:
    void SetUp() override {
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
    }
    void TearDown() override { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }
    AdapterSandbox m_Sandbox;
};

TEST_F(JobRestore, PersistedJobsComeBackAndRunningOnesAreReread) {
    m_Sandbox.startup();
    auto* root = dynamic_cast<vxk::dtype::QuorvanHba*>(fwk::rep::RepositoryQueryIntf::getInstance(oidOf(R8), false));
    ASSERT_NE(nullptr, root);
    auto oid = [](unsigned number) { return computl::Util::makeOid("", std::to_string(number).c_str()); };
    auto* rebuild = new vxk::dtype::PdRebuildJobComponent(oid(41), 41, 1, root);
    auto* in = new fwk::dtype::CollectionAttribute();
    in->addElement(new fwk::dtype::StringValue("PassPhrase=NeverWritten"));
    rebuild->updateMethodParamInfo("RebuildStorageExtent", in, nullptr, "4096");
    auto* check = new vxk::dtype::CheckConsistencyJobComponent(oid(42), 42, 0, root, "pool");
    auto* copyback = new vxk::dtype::CopybackJobComponent(oid(43), 43, 9, 4, root);
    auto* fast = new vxk::dtype::LdInitializationJobComponent(oid(44), 44, 1, root);
    auto* selfCheck = new vxk::dtype::SelfCheckJobComponent(oid(45), 45, 0, root, "5");
    selfCheck->updateJobComponent(7, 100);
    auto* erase = new vxk::dtype::PdSecureEraseJobComponent(oid(46), 46, 10, root);
    auto* patrol = new vxk::dtype::BadBlockScanJobComponent(oid(47), 47, 0, root);
    {
        fwk::dvapi::UpdateTransaction transaction;
        for (fwk::dtype::RepositoryObject* created :
             std::initializer_list<fwk::dtype::RepositoryObject*>{rebuild, check, copyback, fast, selfCheck, erase, patrol})
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), created);
        transaction.end();
    }
    EXPECT_EQ(std::string::npos, envtest::readFile(m_Sandbox.repositoryFile()).find("NeverWritten"));

    m_Sandbox.restartRepository();
    // Restored with their attributes; the secure erase is not re-created.
    ASSERT_NE(nullptr, job(41));
    EXPECT_EQ("41", job(41)->getValueAttributeStr(0));
    EXPECT_EQ("1", job(41)->getValueAttributeStr(4));
    EXPECT_EQ("RebuildStorageExtent", job(41)->getValueAttributeStr(10));
    EXPECT_EQ("pool", job(42)->getValueAttributeStr(vxk::dtype::CheckConsistencyJobComponent::KEY_POOL_OID));
    EXPECT_EQ("DiskExtent_0_9", job(43)->getValueAttributeStr(6));
    EXPECT_EQ(nullptr, job(46));
    for (unsigned number : {41u, 42u, 43u, 44u, 47u}) {
        SCOPED_TRACE(number);
        ASSERT_NE(nullptr, job(number));
        EXPECT_EQ(4, job(number)->getValueAttributeInt(5));
    }

    std::size_t const before = envtest::readFile(envtest::logFile()).size();
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    m_Sandbox.startup();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // Each running job the card does not run says so (the rebuild, the check, the copyback, the
    // patrol read), and the fast initialisation whose end the log cannot tell as they do.
    std::string const traced = envtest::readFile(envtest::logFile()).substr(before);
    std::string const unknown = "VexKitFacade::syncJobObjects -  Job is not running. Setting state to UNKNOWN...";
    std::size_t marked = 0;
    for (std::size_t at = traced.find(unknown); at != std::string::npos; at = traced.find(unknown, at + 1))
        ++marked;
    EXPECT_EQ(5u, marked) << traced;
    // The firmware runs no rebuild on drive 1 and no check on volume 0: no such operation.
    EXPECT_EQ(11, job(41)->getValueAttributeInt(5));
    EXPECT_EQ(11, job(42)->getValueAttributeInt(5));
    // The copyback's status query reports no state; its progress record shows no copyback onto
    // drive 4.
    EXPECT_EQ(11, job(43)->getValueAttributeInt(5));
    // The card reports a fast initialisation by its events alone, and its log holds neither a start
    // nor an end of one on volume 1: how it went cannot be known, as for a job whose operation the
    // card no longer runs.
    EXPECT_EQ(11, job(44)->getValueAttributeInt(5));
    EXPECT_EQ(7, job(45)->getValueAttributeInt(5));
    ASSERT_NE(nullptr, job(47));
    // The restored jobs belong to the rediscovered controller.
    auto* restoredRoot = fwk::rep::RepositoryQueryIntf::getInstance(oidOf(R8), false);
    EXPECT_EQ(restoredRoot, dynamic_cast<fwk::dtype::Component*>(job(41))->getTopLevelSystem());
    fwk::rep::RepositoryQueryIntf::getInstance(oidOf("44"), true);
    EXPECT_EQ(11, job(44)->getValueAttributeInt(5));

    // New numbers lie above every restored one, in this process or a fresh one.
    fwk::dtype::JobComponent::setJobCounterForTest(0);
    EXPECT_LE(48u, fwk::dtype::JobComponent::getJobCounter());
}

}  // namespace
