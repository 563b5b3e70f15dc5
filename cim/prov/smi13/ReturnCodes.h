#ifndef CIM_PROV_SMI13_RETURNCODES_H
#define CIM_PROV_SMI13_RETURNCODES_H

// Return codes of the providers' extrinsic methods, handed to the CIM layer as UINT32 values in
// text form. The common codes follow the CIM convention for extrinsic methods (0 done, 1 not
// supported, 2 unknown error, 3 timeout, 4 failed, 5 invalid parameter, 6 in use, 4096 parameters
// checked and job started); from 4097 on, and for the small codes of the encryption, import and
// raw command methods, the method that returns a code gives its meaning, so one text can stand for
// several outcomes. Several names share a text on purpose: each method keeps the name it returns.
//
// Constants only; read from any thread.

#include "env/Lasting.h"

#include <cstdint>
#include <string>

namespace cim::prov::smi13::dod {

inline const std::string& RETURN_JOB_COMPLETED_WITH_NO_ERROR = env::lastingText("0");
inline const std::string& JOB_COMPLETED_WITH_NO_ERROR = env::lastingText("0");
inline const std::string& RETURN_NOT_SUPPORTED = env::lastingText("1");
inline const std::string& RETURN_NOTSUPPORTED = env::lastingText("1");
inline const std::string& RETURN_UNKNOWN = env::lastingText("2");
inline const std::string& RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR = env::lastingText("2");
inline const std::string& RETURN_USE_OTHER_METHOD = env::lastingText("2");
inline const std::string& RETURN_TIMEOUT = env::lastingText("3");
inline const std::string& ERROR_FAILED = env::lastingText("3");
inline const std::string& MESSAGE_INVALID = env::lastingText("3");
inline const std::string& RETURN_FAILED = env::lastingText("4");
inline const std::string& ERROR_ACCESS_DENIED = env::lastingText("4");
inline const std::string& ERROR_ENCRYPTION_NOT_INITIALIZED = env::lastingText("4");
inline const std::string& ERROR_WRONG_DRIVE_STATE = env::lastingText("4");
inline const std::string& RETURN_INVALID_PARAMETER = env::lastingText("5");
inline const std::string& ERROR_ENCRYPTED_STORAGE_VOLUME_EXIST = env::lastingText("5");
inline const std::string& ERROR_UNKNOWN_DRIVE = env::lastingText("5");
inline const std::string& SECURITY_KEY_FORMAT_ERROR = env::lastingText("5");
inline const std::string& RETURN_IN_USE = env::lastingText("6");
inline const std::string& SECURITY_KEY_ID_ERROR = env::lastingText("6");
inline const std::string& RETURN_COPYBACK_STARTED = env::lastingText("7");
inline const std::string& PASS_PHRASE_FORMAT_ERROR = env::lastingText("7");
inline const std::string& RETURN_DRIVES_NOT_COMPATIBLE = env::lastingText("8");
inline const std::string& INVALID_PARAMETER_COMBINATION = env::lastingText("8");
inline const std::string& RETURN_DESTINATION_DRIVE_IS_IN_USE = env::lastingText("9");
inline const std::string& RETURN_SOURCE_DRIVE_WRONG_STATE = env::lastingText("10");
inline const std::string& RETURN_METHOD_PARAMETERS_CHECKED = env::lastingText("4096");
inline const std::string& RETURN_INVALID_STATE_TRANSITION = env::lastingText("4097");
inline const std::string& RETURN_MINIMUM_NOT_MET = env::lastingText("4097");
inline const std::string& RETURN_NOT_MEMBER_OF_STORAGEREDUNDANCYSET = env::lastingText("4097");
inline const std::string& RETURN_SIZE_NOT_SUPPORTED = env::lastingText("4097");
inline const std::string& UNSUPPORTED_TARGET_TYPE = env::lastingText("4097");
inline const std::string& RETURN_ELEMENT_CHECK_ALREADY_IN_PROGRESS = env::lastingText("4097");
inline const std::string& RETURN_NO_PARITY_TO_CHECK = env::lastingText("4098");
inline const std::string& RETURN_USE_OF_TIMEOUT_PARAMETER_NOT_SUPPORTED = env::lastingText("4099");
inline const std::string& DOWNGRADE_OR_REINSTALL_NOT_SUPPORTED = env::lastingText("4099");
inline const std::string& NOT_APPLICABLE_TO_TARGET = env::lastingText("4106");

inline constexpr std::int32_t JOB_COMPLETED_WITHOUT_ERRORS = 0;
inline constexpr std::int32_t NOTSUPPORTED = 1;
inline constexpr std::int32_t FAILED = 4;
inline constexpr std::int32_t INVALIDPARAMETER = 5;
inline constexpr std::int32_t FOREGIN_CONFIG_INCOMPLETE = 59;
inline constexpr std::int32_t SIZENOTSUPPORTED = 4097;
inline constexpr std::int32_t ERROR_CODE_NO_SPACE = 4100;
inline constexpr std::int32_t ERROR_CODE_NOT_IMPLEMENTED = 4106;
inline constexpr std::int32_t ERROR_CODE_LD_INIT_IN_PROGRESS = 4112;

} // namespace cim::prov::smi13::dod

#endif // CIM_PROV_SMI13_RETURNCODES_H
