#include "cim/prov/smi13/VantrelInteropDispatcher.h"

#include "env/Lasting.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "cim/prov/smi13/dod/association/AssociationProviders.h"
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "cim/prov/smi13/interop/RegisteredSubProfileProvider.h"
#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"

#include <iterator>
#include <utility>

namespace cim::prov::smi13 {

ProviderMap& VantrelInteropDispatcher::m_Providers = env::lastingObject<ProviderMap>();

namespace {

// Every association class whose instances the default association provider returns here is filed
// under it, so that each instance it returns can be got and enumerated by its path.
constexpr const char* INTEROP_ASSOCIATION_ALIASES[] = {"subprofilerequiresprofile",
                                                       "hostedaccesspoint", "referencedprofile"};

constexpr ProviderRow INTEROP_CREATION_TABLE[] = {
    {"rodazu_computersystem", "association::ExternalNamespaceProvider",
     &createProvider<dod::association::ExternalNamespaceProvider>, nullptr, 0},
    {"registeredprofile", "interop::RegisteredProfileProvider",
     &createProvider<interop::RegisteredProfileProvider>, nullptr, 0},
    {"registeredsubprofile", "interop::RegisteredSubProfileProvider",
     &createProvider<interop::RegisteredSubProfileProvider>, nullptr, 0},
    {"softwareidentity", "interop::SoftwareIdentityProvider",
     &createProvider<interop::SoftwareIdentityProvider>, nullptr, 0},
    {"elementsoftwareidentity", "association::ElementSoftwareIdentityProvider",
     &createProvider<dod::association::ElementSoftwareIdentityProvider>, nullptr, 0},
    {"elementconformstoprofile", "association::QuorvanHBAAssociationDefaultProvider",
     &createProvider<dod::association::QuorvanHBAAssociationDefaultProvider>, INTEROP_ASSOCIATION_ALIASES, std::size(INTEROP_ASSOCIATION_ALIASES)},
};

} // namespace

ProviderRows VantrelInteropDispatcher::creationTable() {
    return ProviderRows{INTEROP_CREATION_TABLE, std::size(INTEROP_CREATION_TABLE)};
}

VantrelInteropDispatcher::VantrelInteropDispatcher(std::string nameSpace)
    : RowDispatcher(std::move(nameSpace), creationTable(), m_Providers,
                    {"VantrelInteropDispatcher::VantrelInteropDispatcher",
                     "VantrelInteropDispatcher::~VantrelInteropDispatcher()",
                     "VantrelInteropDispatcher::getProvider"},
                    false, false) {}

VantrelInteropDispatcher::~VantrelInteropDispatcher() {
    deleteOwnProviders();
}

} // namespace cim::prov::smi13
