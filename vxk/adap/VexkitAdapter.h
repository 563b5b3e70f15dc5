#ifndef VXK_ADAP_VEXKITADAPTER_H
#define VXK_ADAP_VEXKITADAPTER_H

// The one door between the provider and the storage libraries. startup() creates the controller
// event handler, creates the facade of each library family that a library of env::LIBRARY_NAMES
// serves, lets each discover its controllers into the repository, then cleans up persisted pools
// and re-synchronises persisted jobs. getFacadeInstance() maps a controller id to the facade that
// serves it; the top byte of the id names the family (0x00 "veltolib", 0x01 "vexkitir",
// 0x02 "veltolibtj", 0x04 "vexkitir-3"). shutdown() stops the event handler and deletes every
// facade.
//
// All state is class-level; adapter objects carry nothing.
//
// Threads: the look-ups are safe for concurrent use and serialised on one recursive mutex, which
// is held while a facade is created (library load and initialisation included). The mutex may be
// taken inside an update transaction, never the other way round: nothing under it starts one.
// startup() and shutdown() run on the provider's load and unload thread while no request runs.
// Facades stay alive until shutdown(); callers borrow them.

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "env/Mutex.h"
#include "env/ThreadSafety.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"

namespace vxk::adap {

class AENHandler;
class VexKitFacade;

class VexkitAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    // Family keys: the controller id with its low 24 bits cleared.
    static constexpr uint32_t FAMILY_QV = 0x00000000;
    static constexpr uint32_t FAMILY_IR = 0x01000000;
    static constexpr uint32_t FAMILY_IR2 = 0x02000000;
    static constexpr uint32_t FAMILY_IR3 = 0x04000000;
    static constexpr uint32_t FAMILY_MASK = 0xFF000000;

    VexkitAdapter() = default;
    ~VexkitAdapter() override = default;

    // The start-up sequence. Exceptions of a facade's discovery pass to the caller. Ends early,
    // with env::QelaException code 1 "Start-up stopped: the process ends", when the start-up stop
    // (DeviceAdapterIntf::startupStopped) is set: it is tested before each library and each
    // controller and between the drives of a controller, so that a stop coming meanwhile waits
    // for at most one card command of it.
    void startup() override;
    // Deletes the event handler, then every facade; the map is left empty.
    void shutdown() override;
    // As shutdown(); when the process ends right after, the events still queued for the handler
    // are dropped (the event in hand is finished), the ended libraries are not given their grace
    // but left loaded (the next startup or shutdown unloads them, should the process go on), and
    // a library still delivering an event to a registration that would not be cancelled is
    // neither ended nor unloaded: its end would wait seconds for that delivery, and the process's
    // end takes it down.
    void shutdown(Ending ending) override;
    // The event handler's hold (AENHandler::holdEvents, releaseEvents); true without a handler.
    bool holdUntilIdle(std::chrono::steady_clock::time_point until) override;
    void releaseHold() override;
    // The facade's populateRepository, then its default self-check settings.
    virtual void initializeRepository(VexKitFacade* facade);

    // The facade that serves the controller, or null (borrowed; alive until shutdown()). A miss
    // for family 0x00 or 0x01 creates that family's facade and files it when its library reports
    // controllers.
    static VexKitFacade* getFacadeInstance(uint32_t controllerId);
    // Sub-type of a controller of family 0x02000000: 1 integrated RAID (non-zero maximum
    // logical-drive count), 2 initiator-target, 0 when its information cannot be read.
    static uint32_t findSubCtrlType(uint32_t controllerId, VexKitFacade* facade);
    // Find or create the facade of one named family class.
    static VexKitFacade* getFacadeInstanceIR2(uint32_t controllerId);
    static VexKitFacade* getFacadeInstanceIT(uint32_t controllerId);
    static VexKitFacade* getFacadeInstanceIT1(uint32_t controllerId);
    static VexKitFacade* getFacadeInstanceIR3(uint32_t controllerId);
    static VexKitFacade* getFacadeInstanceIT3(uint32_t controllerId);

    // Throws env::QelaException code 1 "Start-up stopped: the process ends" (context `where`)
    // when the start-up stop is set; nothing otherwise.
    static void endIfStartupStopped(char const* where);

    // The controller event handler while the adapter runs, else null.
    static AENHandler* getAENHandler();

    // Test hook: makes `facade` (borrowed, never deleted here; null removes it) answer every
    // look-up of the controllers of `family` (the top byte of their ids, 0 for the card library's
    // controller line) before the filed facades are consulted.
    static void registerFacade(uint8_t family, VexKitFacade* facade);

private:
    using FacadeMap = std::multimap<uint32_t, VexKitFacade*>;
    template <class Facade>
    static VexKitFacade* findOrCreate(uint32_t controllerId, uint32_t familyKey, struct FamilyTexts const& texts);
    static VexKitFacade* fileIfServing(VexKitFacade* facade, uint32_t key, char const* context,
                                       char const* insertText, char const* emptyText, bool emptyAtError)
        QVK_REQUIRES(m_Mutex);
    static VexKitFacade* firstUnder(uint32_t key) QVK_REQUIRES(m_Mutex);
    // The filed facade of family `key` whose controller list holds the controller, or null.
    static VexKitFacade* listingFacade(uint32_t key, uint32_t controllerId) QVK_REQUIRES(m_Mutex);
    // The facade of an integrated-RAID family controller: the one of its sub-type (IR2 or IT),
    // the filed facade that lists it, else asked of the controller with no lock held.
    static VexKitFacade* facadeOfSubType(uint32_t controllerId);

    // A library ended by a shutdown for a process that ends, still to be unloaded.
    struct ClosedLibrary {
        void* handle;
        std::chrono::steady_clock::time_point closedAt;
    };
    static std::vector<ClosedLibrary>& unloadLater() QVK_REQUIRES(m_Mutex);
    // Unloads those, each once its grace (VexKitFacade::LIBRARY_GRACE_MS) since its end has passed.
    static void unloadClosedLibraries() QVK_REQUIRES(m_Mutex);

    // Made once and never destroyed, as the facades they hold: a request the server admitted may
    // still look a facade up while the process ends.
    static env::Mutex& m_Mutex;
    static FacadeMap& m_vexkitClassMap QVK_GUARDED_BY(m_Mutex);  // owns the facades
    static AENHandler* m_AENHandler;
};

}  // namespace vxk::adap

#endif  // VXK_ADAP_VEXKITADAPTER_H
