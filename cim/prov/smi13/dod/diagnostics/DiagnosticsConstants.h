#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSCONSTANTS_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSCONSTANTS_H

// Names, texts and return codes shared by the diagnostic, self-check, job and help providers: the
// property names of the diagnostic records, the diagnostic's own names and the method return
// codes (the same texts as the codes of the same names in ReturnCodes.h and DodConstant.h).
// Leading blanks and underscores are part of the values: providers append these texts.
//
// Constants only; read from any thread.

#include "env/Lasting.h"

#include <string>

namespace cim::prov::smi13::dod::diagnostics {

inline const std::string& CREATION_TIME_STAMP = env::lastingText("CreationTimeStamp");
inline const std::string& DISK_DEFAULT_DIAGNOSTIC = env::lastingText("DiskDefaultDiagnostic");
inline const std::string& DISK_DRIVE = env::lastingText("DiskDrive");
inline const std::string& ERROR_CODE = env::lastingText("ErrorCode");
inline const std::string& ERROR_COUNT = env::lastingText("ErrorCount");
inline const std::string& EXPIRATION_DATE = env::lastingText("ExpirationDate");
inline const std::string& MANAGED_ELEMENT_NAME = env::lastingText("ManagedElementName");
inline const std::string& RECORD_DATA = env::lastingText("RecordData");
inline const std::string& RECORD_FORMAT = env::lastingText("RecordFormat");
inline const std::string& RECORD_TYPE = env::lastingText("RecordType");
inline const std::string& SERVICE_NAME = env::lastingText("ServiceName");
inline const std::string& STATUS_COMPLETED_JOB = env::lastingText("completed");

inline constexpr const char* ELEMENTNAME_DEFAULT = "Quorvan self-check diagnostic";
inline constexpr const char* QUORVANHBA = "_QuorvanHBA";
inline constexpr const char* PROPERTY_CREATIONCLASSNAME = "CreationClassName";
inline constexpr const char* PROPERTY_ELEMENTNAME = "ElementName";
inline constexpr const char* PROPERTY_INSTANCEID = "InstanceID";
inline constexpr const char* PROPERTY_LOOPCONTROL = "LoopControl";
inline constexpr const char* PROPERTY_LOOPCONTROLPARAMETER = "LoopControlParameter";
inline constexpr const char* PROPERTY_NAME = "Name";
inline constexpr const char* PROPERTY_SYSTEMCREATIONCLASSNAME = "SystemCreationClassName";
inline constexpr const char* PROPERTY_SYSTEMNAME = "SystemName";
inline constexpr const char* RETURN_SUCCESS = "0";
inline constexpr const char* RETURN_NOT_SUPPORTED = "1";
inline constexpr const char* RETURN_FAILED = "4";
inline constexpr const char* RETURN_INVALID_PARAMETER = "5";
inline constexpr const char* SELFCHECKDIAG = " self-check diagnostic";
inline constexpr const char* SELFCHECKTEST = "SelfCheckTest";
inline constexpr const char* SELFCHECKTESTNAME = "Quorvan:SelfCheckTest";
inline constexpr const char* TEST_DURATION_DEFAULT = "5";

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSCONSTANTS_H
