#ifndef CIM_PROV_SMI13_DOD_ASSOCIATION_ASSOCIATIONPROVIDERS_H
#define CIM_PROV_SMI13_DOD_ASSOCIATION_ASSOCIATIONPROVIDERS_H

// The association classes with a provider class of their own. Each class below is a thin member
// of SpecificAssociationProvider: its rows, its class word and the properties it adds; the
// dispatchers create one object of each (the interop dispatcher a second ElementSoftwareIdentity
// provider) and tell them apart by their run-time type.
//
// Threads: as SpecificAssociationProvider: read-only after construction.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/TernaryAssociationProvider.h"
#include "cim/prov/smi13/dod/association/SpecificAssociationProvider.h"
#include "env/Lasting.h"

#include <memory>
#include <string>

namespace cim::prov::smi13::dod::association {

// Role and property names the members share with their rows.
inline const std::string& PROPERTY_MANAGEDELEMENT = env::lastingText("ManagedElement");
inline const std::string& PROPERTY_SETTINGDATA = env::lastingText("SettingData");
inline const std::string& PROPERTY_ISDEFAULT = env::lastingText("IsDefault");
inline const std::string& PROPERTY_USEROFSERVICE = env::lastingText("UserOfService");
inline const std::string& PROPERTY_SERVICEPROVIDED = env::lastingText("ServiceProvided");
inline const std::string& PROPERTY_ESTIMATEDDURATIONOFSERVICE = env::lastingText("EstimatedDurationOfService");
inline const std::string& PROPERTY_ISEXCLUSIVEFORME = env::lastingText("IsExclusiveForME");
inline const std::string& PROPERTY_FIXEDMEDIA = env::lastingText("FixedMedia");

// Which pool a concrete pool or a volume takes its space from; adds SpaceConsumed (bytes of a
// volume, or the pool's own "StoragePool_SpaceConsumed") and SpaceLimitWarningThreshold "0".
class AllocatedFromStoragePoolProvider : public SpecificAssociationProvider {
public:
    explicit AllocatedFromStoragePoolProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Which extent of a pool's composition is based on which; a free extent's tie to its pool's
// composite extent carries the free region's StartingAddress and EndingAddress (its last block),
// read from the pool's Array objects under the repository's read lock.
class BasedOnProvider : public SpecificAssociationProvider {
public:
    explicit BasedOnProvider(ProviderFacade* dispatcher);
    // The BasedOn instance `path` names when both ends exist and form a pair of the rows, with
    // its addresses; CimException CIM_STATUS_NOT_FOUND otherwise.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Element to its capabilities; adds Characteristics {3} (current).
class ElementCapabilitiesProvider : public SpecificAssociationProvider {
public:
    explicit ElementCapabilitiesProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Software and firmware identities to what they belong to; controller-line controllers' firmware,
// BIOS and driver identities get UpgradeCondition 3.
class ElementSoftwareIdentityProvider : public SpecificAssociationProvider {
public:
    explicit ElementSoftwareIdentityProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// A firmware package identity to the BIOS and firmware identities of the same controller and image
// state; adds AssignedSequence 0.
class OrderedComponentProvider : public SpecificAssociationProvider {
public:
    explicit OrderedComponentProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Pool capabilities to the predefined settings they offer; adds DefaultSetting.
class StorageSettingsAssociatedToCapabilitiesProvider : public SpecificAssociationProvider {
public:
    explicit StorageSettingsAssociatedToCapabilitiesProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Elements to their settings; the self-check test's ties get IsDefault.
class ElementSettingDataProvider : public SpecificAssociationProvider {
public:
    explicit ElementSettingDataProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// Controllers and drives to the diagnostic service that tests them.
class AvailableDiagnosticServiceProvider : public SpecificAssociationProvider {
public:
    explicit AvailableDiagnosticServiceProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// A SCSI protocol controller to every volume of its controller; adds DeviceNumber and DeviceAccess.
class ProtocolControllerForUnitProvider : public SpecificAssociationProvider {
public:
    explicit ProtocolControllerForUnitProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// A disk drive to the extent of its media; adds FixedMedia true.
class MediaPresentProvider : public SpecificAssociationProvider {
public:
    explicit MediaPresentProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// A spare's disk extent to each redundancy set it protects; adds SpareStatus and
// FailoverSupported (cold standby, manual).
class IsSpareProvider : public SpecificAssociationProvider {
public:
    explicit IsSpareProvider(ProviderFacade* dispatcher);
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// A copyback job to the disk extents of the drive it reads from and the drive it writes to; adds
// ElementEffects ({5} source, {6} destination). An extent tied by both rows is listed once.
class AffectedCopybackDrivesProvider : public SpecificAssociationProvider {
public:
    explicit AffectedCopybackDrivesProvider(ProviderFacade* dispatcher);
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstances> instancesForRoot(const cim::adap::CimObjectPath& rootPath,
                                                              const cim::adap::CimObjectPath& assocClass,
                                                              const std::string& role) override;
protected:
    void addOwnProperties(cim::adap::CimInstance& instance, cim::adap::CimPropertyMap& properties) override;
};

// The three-ended association: a direct-attach port (Initiator), a volume of the same system
// (Target) and a partition that lies on that volume (LogicalUnit). No property of its own.
class SCSIInitiatorTargetLogicalUnitPathProvider : public TernaryAssociationProvider {
public:
    explicit SCSIInitiatorTargetLogicalUnitPathProvider(ProviderFacade* dispatcher);
    ~SCSIInitiatorTargetLogicalUnitPathProvider() override;
    std::string getCreationClassName() override;
    // Every associated triple; any failure fails the request with CIM status 1.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    // The triples with the root at an end, found from the root; failures as enumerateInstances.
    std::unique_ptr<cim::adap::CimInstances> instancesForRoot(const cim::adap::CimObjectPath& rootPath,
                                                              const cim::adap::CimObjectPath& assocClass,
                                                              const std::string& role) override;
    // The instance `path` names when its triple exists and is associated; null otherwise.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    void addClassSpecificAttributes(std::unique_ptr<cim::adap::CimInstance>& instance) override;

private:
    void populateXRefTable();
};

} // namespace cim::prov::smi13::dod::association

#endif // CIM_PROV_SMI13_DOD_ASSOCIATION_ASSOCIATIONPROVIDERS_H
