#include "tests/cim/smi13/ShapedCard.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"

#include <gtest/gtest.h>

#include <string>

namespace cardtest {

using cimtest::objectsOf;

namespace {

// Stores a job as the controller event handler does, with the call that started it recorded for
// its method result.
template <class Job>
void storeJob(Job* job, const char* method) {
    fwk::dtype::OID const oid = job->getOID();
    cimtest::inTransaction([job](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job);
    });
    auto* stored = dynamic_cast<Job*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    ASSERT_NE(nullptr, stored);
    stored->updateMethodParamInfo(method, nullptr, nullptr, "0");
}

// The controller attribute that says whether the controller supports security.
constexpr int SUPPORT_SECURITY = 180;
// The controller attribute that counts the image components waiting for activation (controller 0
// gets one, so that its pending software identities and its available software show).
constexpr int PENDING_IMAGE_COMPONENTS = 23;

} // namespace

// A job of every kind that the default table ties to a volume, a pool, an extent, a drive or
// the controller, on controller 0.
void addJobsOfEveryKind(cimhost::Host& host) {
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

vxk::dtype::PhysicalDrive* driveOf(unsigned controllerId, long long deviceId) {
    namespace pdattr = cim::prov::smi13::dod::diskdrivelite::pdattr;
    for (auto* drive : objectsOf<vxk::dtype::PhysicalDrive>())
        if (dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem())->getControllerId() ==
                controllerId &&
            drive->getValueAttributeInt(pdattr::REF_DEVICE_ID) == deviceId)
            return drive;
    return nullptr;
}

// The ends the built-in topology lacks, made as discovery and the event handler make them:
// drives 10 and 11 of controller 0 shown as a CD-ROM and a tape drive (SCSI device types 5
// and 1); drive 8 foreign; a drive of a pool rebuilding and drive 9 naming that pool its
// offline pool (a spare pair); controller 0 supporting security; a setting generated from its
// primordial pool's capabilities.
void shapeCard(cimhost::Host& host) {
    namespace pdattr = cim::prov::smi13::dod::diskdrivelite::pdattr;
    ASSERT_NE(nullptr, driveOf(0, 11));
    ASSERT_NE(nullptr, driveOf(0, 10));
    cimtest::modifyInts(driveOf(0, 11), {{pdattr::SCSI_DEV_TYPE, 1}});
    cimtest::modifyInts(driveOf(0, 10), {{pdattr::SCSI_DEV_TYPE, 5}});
    ASSERT_NE(nullptr, driveOf(0, 8));
    cimtest::modifyInts(driveOf(0, 8), {{pdattr::STATE_DDF_IS_FOREIGN, 1}});
    vxk::dtype::PhysicalDrive* rebuilding = nullptr;
    std::string poolOid;
    for (long long device = 0; device < 9 && rebuilding == nullptr; ++device) {
        vxk::dtype::PhysicalDrive* drive = driveOf(0, device);
        if (drive == nullptr)
            continue;
        if (auto* pool = vxk::dtype::Pool::getPoolForDrive(drive->getValueAttributeStr(pdattr::DRIVE_DESCRIPTOR))) {
            rebuilding = drive;
            poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
        }
    }
    ASSERT_NE(nullptr, rebuilding);
    // A free drive of a media kind no parent pool takes (3): in no array, pool or parent pool.
    vxk::dtype::PhysicalDrive* unpooled = nullptr;
    for (long long device = 0; device < 8 && unpooled == nullptr; ++device) {
        vxk::dtype::PhysicalDrive* drive = driveOf(0, device);
        if (drive != nullptr && drive->getValueAttributeInt(pdattr::FW_STATE) == 0 &&
            vxk::dtype::Pool::getPoolForDrive(drive->getValueAttributeStr(pdattr::DRIVE_DESCRIPTOR)) == nullptr)
            unpooled = drive;
    }
    ASSERT_NE(nullptr, unpooled);
    cimtest::modifyInts(unpooled, {{pdattr::MEDIA_TYPE, 3}});
    cimtest::modifyInts(rebuilding, {{pdattr::FW_STATE, 20}});
    vxk::dtype::PhysicalDrive* offline = driveOf(0, 9);
    ASSERT_NE(nullptr, offline);
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new vxk::dtype::PhysicalDrive(offline->getOID(), offline->getTopLevelSystem());
        change->addAttribute(pdattr::OFFLINE_POOL_ID, new fwk::dtype::StringValue(poolOid.c_str()));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
    for (auto* controller : objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == 0)
            cimtest::modifyInts(controller, {{SUPPORT_SECURITY, 1}, {PENDING_IMAGE_COMPONENTS, 1}});
    std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
    cimhost::Answer const made = host.invokeMethod(
        "root/qvk:QVK_ParentStoragePoolCapabilities.InstanceID=\"" + sas + "_Unassigned Storage Capabilities\"",
        "CreateSetting", {"SettingType:uint16=2"});
    ASSERT_EQ(0, made.rc) << made.message;
    ASSERT_FALSE(made.items.empty());
    EXPECT_EQ("return = 0", made.items[0]);
}

} // namespace cardtest
