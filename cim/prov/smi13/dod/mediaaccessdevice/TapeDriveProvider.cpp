#include "cim/prov/smi13/dod/mediaaccessdevice/TapeDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {

namespace diskdrivelite {
template class MediaDriveProvider<mediaaccessdevice::TapeDriveTraits>;
} // namespace diskdrivelite

} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
