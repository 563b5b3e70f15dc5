/*
 * Compiles the shared media drive provider for CD-ROM drives; the class itself adds only the name
 * of its identifier property.
 */
#include "cim/prov/smi13/dod/mediaaccessdevice/CDROMDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"

namespace cim::prov::smi13::dod {

namespace diskdrivelite {
template class MediaDriveProvider<mediaaccessdevice::CDROMDriveTraits>;
} // namespace diskdrivelite

namespace mediaaccessdevice {

// Built during static initialisation, so static initialisers in other files must not rely on it.
const std::string CDROMDriveProvider::CDROMDRIVE_INSTANCEID = CDROMDriveTraits::INSTANCE_ID_PROPERTY;

CDROMDriveProvider::CDROMDriveProvider(cim::prov::ProviderFacade* facade)
    : diskdrivelite::MediaDriveProvider<CDROMDriveTraits>(facade) {}

CDROMDriveProvider::~CDROMDriveProvider() = default;

} // namespace mediaaccessdevice
} // namespace cim::prov::smi13::dod
