#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICEPROVIDER_H

// Provider of "QVK_SoftwareInstallationService": the firmware update of every controller. Its two
// methods write a new flash image into the service's controller, taken from a file on this host
// ("installfromuri") or from the bytes of the call ("installfrombytestream"), and then reset the
// controller unless the call's Target names it through the controller-line class. Both run to the
// end on the request thread and leave no job behind.
//
// Images come from clients: a file must be a regular file, each byte-stream element a decimal 0 to
// 255, and an image holds 1 to MAX_IMAGE_SIZE bytes; the image is held once, as bytes. The URI is
// the path of a file on this host, read with the provider's rights (no scheme is recognised).
//
// Locks: the service's controller is resolved under the method frame's read hold and the Target's
// under a read hold of its own; the image is read, flashed and the controller reset with no
// repository lock held. One install at a time per controller: a second call while one runs for the
// same controller answers "6" (m_InstallsMutex guards only that set, never held across the flash).
//
// Threads: request threads, any number at a time.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Mutex.h"
#include "env/ThreadSafety.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::software {

// The instance keys of one service: its controller's class and SAS address.
struct InstallationService {
    std::string systemClass;
    std::string sas;
};

// What a method call needs of the service's controller, copied under the frame's read hold.
struct InstallTarget {
    std::string sas;
    // The controller object, kept by the request's lifetime scope until the call ends.
    vxk::dtype::InternalController* root = nullptr;
};

class SoftwareInstallationServiceProvider
    : public cim::prov::kit::MethodService<base::ControllerRowProvider<InstallationService>,
                                           SoftwareInstallationServiceProvider, InstallTarget> {
public:
    // The largest image accepted (64 MiB): far below the 4 GiB the flash command's 32-bit size can
    // carry, and above any controller image.
    static constexpr std::uint64_t MAX_IMAGE_SIZE = 64u * 1024u * 1024u;

    explicit SoftwareInstallationServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~SoftwareInstallationServiceProvider() override;

    // The method frame's target (under its read hold): the service's controller.
    InstallTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    cim::adap::CimValue installFromURI(Call& call);
    cim::adap::CimValue installFromByteStream(Call& call);

    // The file an image path names, as it was looked at before any open: the path with its links
    // resolved, and the file's device and inode.
    struct LookedAtImage {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // Looks at `uri` without opening anything: true, with `looked` filled, when it names a regular
    // file (through links or not); false (after a DEBUG trace) for a missing path, a directory, a
    // FIFO, a socket or a device node, which are never opened (an open of some devices acts).
    static bool lookAtImage(const std::string& uri, LookedAtImage& looked);
    // Opens the file `looked` names by its resolved path, not following a link that stands there
    // now, and checks the open file again: the descriptor (the caller's to close) and its size
    // when it is still a regular file and the one looked at (same device and inode); -1 (after a
    // DEBUG trace, nothing left open) when it cannot be opened or is something else now.
    static int openLookedAtImage(const LookedAtImage& looked, std::uint64_t& size);
    // The whole regular file `uri` as `image` (lookAtImage, then openLookedAtImage); false (after a
    // DEBUG trace) when it is missing or no regular file (never opened then), changed between the
    // look and the open, is empty or larger than MAX_IMAGE_SIZE, or cannot be read whole.
    static bool readFromURI(const std::string& uri, std::vector<std::uint8_t>& image);
    // The bytes of a byte-stream image; false (after a DEBUG trace) when an element is not a
    // decimal 0 to 255 of one to three digits (no sign, no blank) or there are more than
    // MAX_IMAGE_SIZE elements.
    static bool bytesOf(const std::vector<std::string>& elements, std::vector<std::uint8_t>& image, const char* step);
    // The method's answer to the status of a flash that did not succeed.
    static std::string flashFailureAnswer(std::uint32_t status);

protected:
    InstallationService snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The lower-cased class of the call's Target, empty without one; nothing (after the trace)
    // when the Target is refused: a class not among `accepted`, no controller of its Name (its
    // other keys, namespace and host are not examined), or another controller than the service's.
    // A Target that is no single text (NULL, an array) or a text that is not a path throws (the
    // method answers "4", nothing is sent).
    std::optional<std::string> targetClass(Call& call, const std::vector<std::string>& accepted);
    // Flashes `image` into the service's controller and resets it when `reset`; the method's answer.
    std::string install(Call& call, std::vector<std::uint8_t>& image, bool flag, bool reset);

    // Marks the controller of `sas` as being installed; false when a call holds it already.
    bool beginInstall(const std::string& sas);
    void endInstall(const std::string& sas);

    env::Mutex m_InstallsMutex{env::LockRank::SOFTWARE_INSTALLS};
    std::set<std::string> m_Installs QVK_GUARDED_BY(m_InstallsMutex);  // SAS addresses being installed
};

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICEPROVIDER_H
