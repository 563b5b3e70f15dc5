#include "cim/prov/smi13/dod/mediaaccessdevice/CDROMDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"

namespace cim::prov::smi13::dod {

namespace diskdrivelite {
template class MediaDriveProvider<mediaaccessdevice::CDROMDriveTraits>;
} // namespace diskdrivelite

} // namespace cim::prov::smi13::dod
