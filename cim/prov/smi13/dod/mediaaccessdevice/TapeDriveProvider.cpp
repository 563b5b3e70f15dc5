/*
 * Compiles the shared media drive provider for tape drives; the class adds only the name of its
 * identifier property.
 */
#include "cim/prov/smi13/dod/mediaaccessdevice/TapeDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"

namespace cim::prov::smi13::dod {

namespace diskdrivelite {
// An explicit instantiation emits the member bodies here, so their definitions must be included
// above it.
template class MediaDriveProvider<mediaaccessdevice::TapeDriveTraits>;
} // namespace diskdrivelite

namespace mediaaccessdevice {

const std::string TapeDriveProvider::TAPEDRIVE_INSTANCEID = TapeDriveTraits::INSTANCE_ID_PROPERTY;

TapeDriveProvider::TapeDriveProvider(cim::prov::ProviderFacade* facade)
    : diskdrivelite::MediaDriveProvider<TapeDriveTraits>(facade) {}

TapeDriveProvider::~TapeDriveProvider() = default;

} // namespace mediaaccessdevice
} // namespace cim::prov::smi13::dod
