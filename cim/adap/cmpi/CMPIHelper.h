#ifndef CIM_ADAP_CMPI_CMPIHELPER_H
#define CIM_ADAP_CMPI_CMPIHELPER_H

// Conversions between the CIM server's CMPI data and the system's CIM data model: single values
// (every scalar crosses as text in a fixed form: decimal integers, "%f" reals, "TRUE"/"FALSE",
// CHAR16 as its decimal code, datetimes as CIM datetime text, references as object-path text),
// object paths, instances, method arguments, result lists and the exception-code map.
//
// Ownership: CMPI objects made through the broker belong to the CIM server's memory management
// for the current request and are never released here. Data-model objects made here belong to
// the caller. Embedded instances are shared (see CimValue): converting a value reads its instance
// and never frees it, so a value may be converted any number of times.
//
// Failures: every operation lets only cim::adap::CimException out (code 1 unless said otherwise).
// Failures of single broker calls inside a loop are traced and skip that element.
//
// Threads: stateless; safe on any thread with a broker valid on that thread.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/adap/cmpi/Cmpi.h"
#include "env/QelaException.h"

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>

namespace cim::adap::cmpi {

// Message of status 4.
inline constexpr char INVALID_PARAMETER_STRING[] = "Invalid Parameter";

// Formats into `buffer` of `size` bytes like snprintf: never writes past `size` (the text is cut
// and terminated). Returns the number of characters written, without the terminator.
int SNPrintf(char* buffer, unsigned int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The whole formatted text, whatever its length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CMPIHelper {
public:
    CMPIHelper() = delete;

    // ---- single values ----
    static CimValue GetCimValue(CMPIData data);
    static CimValue GetCimValue_2(CMPIData data);
    // `status` (may be null) receives the last broker call's status, or success.
    static CMPIData GetCMPIData(const CMPIBroker* broker, CMPIStatus* status, const CimValue& value);
    static CMPIData GetCMPIData_2(const CMPIBroker* broker, CMPIStatus* status,
                                  const CimValue& value);
    static CMPIType ConvertVantrelTypeToCMPIType(const CimValue& value);
    // The characters of `string`; the empty text for a null string or a failed call; never null.
    static const char* VantrelGetCharsPtr(const CMPIString* string, CMPIStatus* status);

    // ---- paths, instances, arguments ----
    static std::unique_ptr<CimObjectPath> ConvertCmpiObjectPathToVantrelObjectPath(
        const CMPIObjectPath* cmpiPath);
    // The namespace goes out with its last segment upper-cased (root/qvk -> root/QVK). An empty
    // namespace is refused as unknown ("Dispatcher not found: ").
    static CMPIObjectPath* ConvertVantrelObjectPathToCmpiObjectPath(const CimObjectPath& path,
                                                                    const CMPIBroker* broker);
    static void GetKeysFromCmpiObjectPath(const CMPIObjectPath* cmpiPath, CimPropertyMap& keys);
    static void GetPropertiesFromCmpiInstance(const CMPIInstance* cmpiInstance,
                                              CimPropertyMap* props);
    static std::unique_ptr<CimInstance> ConvertCmpiInstanceToVantrelInstance(
        const CMPIInstance* cmpiInstance);
    // `properties`: the requested-property list (null or empty: all); keys are always set. A key
    // the instance also holds as a property takes the property's value and type, in the path and
    // in the instance: a key is never written over the instance's own property.
    static CMPIInstance* ConvertVantrelInstanceToCmpiInstance(const CimInstance* instance,
                                                              const char** properties,
                                                              const CMPIBroker* broker);
    static void GetPropertiesFromVantrelMap(CMPIInstance* cmpiInstance, const CimPropertyMap& props,
                                            const char** properties, const CMPIBroker* broker);
    static void PopulateCMPIInstance(CMPIInstance* cmpiInstance, const CimInstance* instance,
                                     const CMPIBroker* broker);
    // Every argument, a null one as a NUL value. An array without elements stays an array (an
    // empty collection of its element type), unlike a property's or a key's: a method must tell
    // an empty array from no value, as one that takes a single reference refuses any array.
    static void ConvertCmpiArgsToMethodParameters(const CMPIArgs* args, CimPropertyMap& params);
    static void ConvertMethodParametersToCmpiArgs(CMPIArgs* args, const CimPropertyMap& params,
                                                  const CMPIBroker* broker);

    // ---- results ----
    // Hand every element to the server in order, then free the collection (on every path).
    static void ReturnCimInstances(std::unique_ptr<CimInstances> instances, const char** properties,
                                   const CMPIResult* result, const CMPIBroker* broker);
    // The same for the instances `produce` hands to the sink it is given, each converted as it
    // comes and freed, so that the answer is never held whole as a list: `produce` answers false
    // where the list would be null. The converted instances go to the server in order once
    // `produce` has returned: a failure of `produce` passes on unchanged and hands on none of them,
    // as a failed list answers nothing; a conversion failure stops the hand-over (the sink answers
    // false) and passes on after the instances converted before it, as ReturnCimInstances's does.
    static void ReturnCimInstancesAsMade(const std::function<bool(const CimInstanceSink&)>& produce,
                                         const char** properties, const CMPIResult* result,
                                         const CMPIBroker* broker);
    static void ReturnCimInstanceNames(std::unique_ptr<CimInstanceNames> names,
                                       const CMPIResult* result, const CMPIBroker* broker);

    // Codes 1 to 17 unchanged, every other value 1.
    static CMPIrc convertVantrelErrorCodeToCmpiErrorCode(int code);
    // The text a failed request answers with: the exception's message, then its extra text when
    // it has one ("Dispatcher not found: " and the namespace asked for); ": " between the two
    // unless the message ends in a separator of its own. Each of the two is bounded by
    // cim::adap::echoOf, as either may quote the client's request.
    static std::string statusText(const env::QelaException& e);
    static std::string ConvertCmpiSelectExpToVantrelSelectExp(const CMPISelectExp* expression);
    static std::string toLower(std::string text);
};

} // namespace cim::adap::cmpi

#endif // CIM_ADAP_CMPI_CMPIHELPER_H
