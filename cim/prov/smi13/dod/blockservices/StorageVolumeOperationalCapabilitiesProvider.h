#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H

// Provider of "QVK_StorageVolumeOperationalCapabilities": per logical drive, the operations it
// allows at this moment, read live from the controller at every request.
//
// Threads: stateless; the kit's templates hold the read lock; one controller query per volume,
// with no repository lock held.

#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of its volume: copied under the read hold, completed from the card after.
struct VolumeOperations {
    std::string sas;        // the volume's controller's SAS address
    std::string targetId;   // the volume's target id as text
    std::string name;       // the volume's name
    fwk::dtype::OID controller;
    std::uint8_t cardTarget = 0;
    // From the card: the supported operations (nothing when the controller is gone meanwhile),
    // and the allowed-operation bits (nothing when the card did not answer).
    std::optional<std::vector<std::string>> supported;
    std::optional<std::uint32_t> operations;
};

class StorageVolumeOperationalCapabilitiesProvider : public cim::prov::kit::RowProvider<VolumeOperations> {
public:
    explicit StorageVolumeOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeOperationalCapabilitiesProvider() override;

protected:
    // Every volume; with a key "<16-character SAS address><separator><target id>", the volumes of
    // that target id on the controller of that address.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // A key names only what the listing lists.
    bool keysNameListedObjectsOnly() const override { return true; }
    VolumeOperations keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    VolumeOperations snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The volume's currently supported operations and their flags, which the card answers: read
    // once the read hold is released.
    bool readsCard() const override { return true; }
    void readCard(VolumeOperations& volume) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H
