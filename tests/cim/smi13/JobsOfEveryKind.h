#ifndef TESTS_CIM_SMI13_JOBSOFEVERYKIND_H
#define TESTS_CIM_SMI13_JOBSOFEVERYKIND_H

// A job of every kind on controller 0 of the simulated card, stored as the controller event
// handler stores them, for tests that must meet the job classes and the associations that tie
// jobs to volumes, pools, extents, drives and the controller.
//
// Threads: the test's thread, with the provider running in the host.

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/QuorvanHba.h"

#include <gtest/gtest.h>

#include <string>

namespace cimtest {

// Stores a job as the controller event handler does, with the call that started it recorded for
// its method result.
template <class Job>
void storeJob(Job* job, const char* method) {
    fwk::dtype::OID const oid = job->getOID();
    inTransaction([job](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job); });
    auto* stored = dynamic_cast<Job*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    ASSERT_NE(nullptr, stored);
    stored->updateMethodParamInfo(method, nullptr, nullptr, "0");
}

// A running job of every kind on volume 0, on pool "pool-0", on the first drive of controller 0
// (numbered 5101 to 5111), an ended drive diagnostic (5112), and a self check run on the card
// through `host` (an ended job with its result events).
inline void storeJobsOfEveryKind(cimhost::Host& host) {
    vxk::dtype::QuorvanHba* ctrl = nullptr;
    for (auto* hba : objectsOf<vxk::dtype::QuorvanHba>())
        if (hba->getControllerId() == 0)
            ctrl = hba;
    ASSERT_NE(nullptr, ctrl);
    unsigned short device = 0;
    for (auto* drive : objectsOf<vxk::dtype::PhysicalDrive>())
        if (drive->getTopLevelSystem() == ctrl) {
            device = static_cast<unsigned short>(
                drive->getValueAttributeInt(cim::prov::smi13::dod::diskdrivelite::pdattr::REF_DEVICE_ID));
            break;
        }
    auto oid = [](unsigned n) { return computl::Util::makeOid("", std::to_string(n).c_str()); };
    namespace vd = vxk::dtype;
    storeJob(new vd::CheckConsistencyJobComponent(oid(5101), 5101, 0, ctrl, "pool-0"), "checkconsistency");
    storeJob(new vd::LdInitializationJobComponent(oid(5102), 5102, 0, ctrl), "createormodifyelementfromstoragepool");
    storeJob(new vd::LdReconstructionJobComponent(oid(5103), 5103, 0, ctrl), "reconstruct");
    storeJob(new vd::BackgroundInitializationJobComponent(oid(5104), 5104, 0, ctrl), "backgroundinit");
    storeJob(new vd::LdPoolExpansionJobComponent(oid(5105), 5105, 0, ctrl), "expand");
    storeJob(new vd::ForegroundInitializationJobComponent(oid(5106), 5106, 0, ctrl, "StorageVolume"), "initialize");
    storeJob(new vd::ForegroundInitializationJobComponent(oid(5107), 5107, device, ctrl, "DiskDrive"), "initialize");
    storeJob(new vd::PdRebuildJobComponent(oid(5108), 5108, device, ctrl), "rebuildstorageextent");
    storeJob(new vd::CopybackJobComponent(oid(5109), 5109, device, static_cast<unsigned short>(device + 1), ctrl),
             "copyback");
    storeJob(new vd::BadBlockScanJobComponent(oid(5110), 5110, 0, ctrl), "badblockscan");
    storeJob(new vd::SelfCheckJobComponent(oid(5111), 5111, 0, ctrl, "5"), "selfcheck");
    // Ended, as a drive diagnostic is when its method returns: a record of a running one is
    // listed but cannot be named (only a completed job resolves by its path).
    auto* diagnosed = new vd::DiskDefaultDiagnosticJobComponent(oid(5112), 5112, device, ctrl, "5");
    diagnosed->updateJobComponent(7, 100);
    storeJob(diagnosed, "diagnose");
    // A self-check run on the card leaves an ended job with its result events: its completion
    // and setting records.
    std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
    cimhost::Answer const run = host.invokeMethod(
        "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\",Name=\"Quorvan:SelfCheckTest\","
        "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"",
        "RunDiagnostic", {});
    ASSERT_EQ(0, run.rc) << run.message;
    ASSERT_EQ("return = 0", run.items.at(0));
}

} // namespace cimtest

#endif // TESTS_CIM_SMI13_JOBSOFEVERYKIND_H
