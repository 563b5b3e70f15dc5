/*
 * Decides which global hot-spare kinds a controller offers and which of them a drive falls under,
 * and turns that into the identity texts the sparing providers compare and list. Mix flags go
 * through kindsOfMixFlags to the enabled kinds; appendParentPoolIds crosses these with
 * driveIsOfKind for one drive and puts the SAS address in front. Kind names are plain texts and
 * must be spelled alike in each function, since an unknown one matches nothing and raises no
 * error.
 */
#include "cim/prov/smi13/dod/disksparing/SpareSupport.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <algorithm>

namespace cim::prov::smi13::dod::disksparing {

namespace pdattr = vxk::dtype::pdattr;
namespace ctrlattr = vxk::dtype::ctrlattr;

bool isIntegratedLibtype(long long libtype) {
    return libtype == 0x1000000 || libtype == 0x2000000 || libtype == 0x4000000;
}

bool driveIsOfKind(const std::string& kind, long long media, long long intf) {
    if (kind == "Global")
        return true;
    if (kind == "HDD")
        return media == 0;
    if (kind == "SSD")
        return media == 1;
    if (kind == "SAS")
        return intf == 2;
    if (kind == "SATA")
        return intf == 3;
    if (kind == "SASHDD")
        return media == 0 && intf == 2;
    if (kind == "SATAHDD")
        return media == 0 && intf == 3;
    if (kind == "SASSSD")
        return media == 1 && intf == 2;
    if (kind == "SATASSD")
        return media == 1 && intf == 3;
    if (kind == "DFF")
        return media == 2;
    return false;
}

std::vector<std::string> kindsOfMixFlags(bool ssdHddMix, bool ssdMix, bool mix, bool withDff) {
    std::vector<std::string> kinds;
    // All three flags together leave no extra kind, not even DFF, because this return comes before
    // withDff is looked at. Otherwise ssdHddMix matters only when it is on alone: with ssdMix on
    // and mix off the kinds are SASHDD, SATAHDD and SSD whether it is on or not.
    if (ssdHddMix && ssdMix && mix)
        return kinds;
    if (ssdHddMix && !ssdMix && !mix)
        kinds = {"SAS", "SATA"};
    else if (ssdMix)
        kinds = mix ? std::vector<std::string>{"HDD", "SSD"} : std::vector<std::string>{"SASHDD", "SATAHDD", "SSD"};
    else
        kinds = mix ? std::vector<std::string>{"HDD", "SASSSD", "SATASSD"}
                    : std::vector<std::string>{"SASHDD", "SATAHDD", "SASSSD", "SATASSD"};
    if (withDff)
        kinds.push_back("DFF");
    return kinds;
}

void appendParentPoolIds(fwk::dtype::RepositoryObject* drive, std::vector<std::string>& ids, const char* context) {
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, context, "topLevelSystem NULL");
    vxk::dtype::Controller* controller = blockservices::inventoryOf(system);
    if (controller == nullptr) {
        env::Trace::traceDebugFormat("%s -  Controller object not found.", context);
        return;
    }
    std::string const sas = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    // getAvailableSpareExtents keeps the same bare address in globalSetId for these controllers,
    // so the two have to change together.
    if (!system->isQVController()) {
        ids.push_back(sas);
        return;
    }
    std::vector<std::string> const enabled =
        kindsOfMixFlags(controller->getValueAttributeInt(ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0,
                        controller->getValueAttributeInt(ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0,
                        controller->getValueAttributeInt(ctrlattr::ALLOW_MIX_IN_LD) != 0, true);
    long long const media = drive->getValueAttributeInt(pdattr::MEDIA_TYPE);
    long long const intf = drive->getValueAttributeInt(pdattr::STATE_DDF_INTF);
    static const char* const ORDER[] = {"Global", "HDD", "SSD", "SAS", "SATA", "SASHDD", "SATAHDD", "SASSSD", "SATASSD", "DFF"};
    for (const char* kind : ORDER) {
        bool const on = std::string(kind) == "Global" ||
                        std::find(enabled.begin(), enabled.end(), kind) != enabled.end();
        // SATA is narrowed to media 0 and 1, while driveIsOfKind looks at the interface alone.
        // With only the SSD/HDD flag on, a drive of media 2 and interface 3 therefore gets the
        // Global and DFF ids but no SATA id.
        bool const drivesCondition = std::string(kind) == "SATA" ? intf == 3 && (media == 0 || media == 1)
                                                                 : driveIsOfKind(kind, media, intf);
        if (on && drivesCondition)
            ids.push_back(sas + UNDERSCORE + kind);
    }
    std::string listed;
    for (std::string const& id : ids)
        listed += ", " + id;
    env::Trace::traceDebugFormat("%s -  parent Pool IDs in Drive: %s.", context, listed.c_str());
}

std::optional<long long> localSetArrayRef(const std::string& instanceId) {
    std::string::size_type const marker = instanceId.find(LOCAL_REDUNDANCY_SET);
    if (marker == std::string::npos)
        return std::nullopt;
    return static_cast<long long>(
        env::System::stringToUnsignedLongLong(instanceId.substr(marker + LOCAL_REDUNDANCY_SET.size())));
}

} // namespace cim::prov::smi13::dod::disksparing
