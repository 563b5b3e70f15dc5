#ifndef CIM_PROV_SMI13_DOD_VENDOR_VEXKITCOMMANDSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_VENDOR_VEXKITCOMMANDSERVICEPROVIDER_H

// QVK_VexKitCommandService: one service per controller through which a client hands one storage
// library command to the controller: "invokecommandex" takes the whole command as a Base64 raw
// command buffer and returns the buffer after the command with the library's status;
// "invokecommand" runs a stored QVK_VexKitCmd request and writes the results back into it.
//
// The methods run only while the trace properties file reads exactly "DIRECTCMD=true" (read on
// every call); otherwise every call answers "1" and nothing is sent. The client's bytes are
// outside input: the controller object checks the buffer's lengths (a stored request's data is
// read as the bytes behind a buffer's packet), refuses the library's system commands, builds every
// pointer itself (a direct firmware command's record is rebuilt from the bytes the client gave)
// and sends to this service's controller whatever controller id the buffer names.
//
// Threads: stateless; safe for concurrent use. A method copies its controller object's pointer
// under one read hold (the request scope keeps the object alive) and sends with no repository
// lock held; each call owns its buffers.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"

#include <cstdint>
#include <string>

namespace cim::prov::smi13::dod::vendor {

struct CommandServiceView {
    std::string sas;
    std::string systemClass;
    long long libtype = 0;
    std::size_t controllerCount = 0;
    bool enabled = false;  // the pass-through switch as read for this request
};

class VexKitCommandServiceProvider
    : public cim::prov::kit::MethodService<base::ControllerRowProvider<CommandServiceView>,
                                           VexKitCommandServiceProvider, ControllerTarget> {
public:
    explicit VexKitCommandServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~VexKitCommandServiceProvider() override;

    // Refuses every method while the pass-through switch is off, then runs the frame.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;

    ControllerTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    cim::adap::CimValue invokeCommandEx(Call& call);
    cim::adap::CimValue invokeCommand(Call& call);
    cim::adap::CimValue otherMethod(Call& call);

    // True when the trace properties file's DIRECTCMD value is exactly "true".
    static bool passThroughEnabled();

protected:
    // The controller-line controllers, then the initiator-target ones, then the integrated-RAID
    // ones; with a key (the frame's look-up), the controller of the SystemName's SAS address.
    cim::prov::kit::ObjectList all() override;
    CommandServiceView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_VEXKITCOMMANDSERVICEPROVIDER_H
