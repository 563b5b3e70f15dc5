#include "cim/prov/smi13/VantrelExternalDispatcher.h"

#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "cim/prov/smi13/dod/base/PortControllerProvider.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "env/Lasting.h"

#include <iterator>
#include <utility>

namespace cim::prov::smi13 {

ProviderMap& VantrelExternalDispatcher::m_Providers = env::lastingObject<ProviderMap>();

namespace {

// Five keys, five providers: the two associations have a default association provider each.
constexpr ProviderRow EXTERNAL_CREATION_TABLE[] = {
    {"rodazu_computersystem", "association::ExternalNamespaceProvider",
     &createProvider<dod::association::ExternalNamespaceProvider>, nullptr, 0},
    {"registeredprofile", "interop::RegisteredProfileProvider", &createProvider<interop::RegisteredProfileProvider>,
     nullptr, 0},
    {"elementconformstoprofile", "association::QuorvanHBAAssociationDefaultProvider",
     &createProvider<dod::association::QuorvanHBAAssociationDefaultProvider>, nullptr, 0},
    {"portcontroller", "base::PortControllerProvider", &createListeningProvider<dod::base::PortControllerProvider>,
     nullptr, 0},
    {"systemdevice", "association::QuorvanHBAAssociationDefaultProvider",
     &createProvider<dod::association::QuorvanHBAAssociationDefaultProvider>, nullptr, 0},
};

} // namespace

ProviderRows VantrelExternalDispatcher::creationTable() {
    return ProviderRows{EXTERNAL_CREATION_TABLE, std::size(EXTERNAL_CREATION_TABLE)};
}

VantrelExternalDispatcher::VantrelExternalDispatcher(std::string nameSpace)
    : RowDispatcher(std::move(nameSpace), creationTable(), m_Providers,
                    {"VantrelExternalDispatcher::VantrelExternalDispatcher",
                     "VantrelExternalDispatcher::~VantrelExternalDispatcher()",
                     "VantrelExternalDispatcher::getProvider"},
                    true, true) {}

VantrelExternalDispatcher::~VantrelExternalDispatcher() {
    deleteOwnProviders();
}

} // namespace cim::prov::smi13
