#ifndef CIM_ADAP_WMI_WMIHELPER_H
#define CIM_ADAP_WMI_WMIHELPER_H

// Conversions between WMI's objects and the CIM data model of the providers: CIM values to and
// from OLE Automation VARIANTs (strings as BSTRs, arrays as one-dimensional SAFEARRAYs), method
// parameters both ways, WMI objects into CimInstances and back into objects WMI spawned, WMI
// object paths into CimObjectPaths, and the CIM status codes into WMI HRESULTs.
//
// Typing: on the way in a value is typed by its VARIANT type alone (the CIM type WMI declares is
// not consulted), so an UINT32 of 4294967295 put out as VT_I4 comes back as the SINT32 text "-1"
// and a reference comes back as a STRING holding the path. On the way out each CIM type gets the
// VARIANT type WMI documents for it; 64-bit integers travel as decimal text in a VT_BSTR.
//
// Ownership: a VARIANT, BSTR or wide array returned here belongs to the caller (VariantClear,
// SysFreeString, the unique_ptr); COM objects passed in are borrowed for the call and keep the
// caller's references; everything made inside an operation is released before it returns, on
// failure too. Failures leave as cim::adap::CimException (code 1 unless a parser raised another).
//
// Threads: stateless; concurrent requests may use every operation at once, each on its own
// objects.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"

#include <windows.h>
#include <oleauto.h>
#include <wbemcli.h>

#include <cstddef>
#include <memory>
#include <string>

namespace cim::adap::wmi {

// Method parameters and instance properties by name; a name already present keeps its first value.
using WMIParameterMap = CimPropertyMap;

// Source file named by the exceptions that the conversions' boundaries raise.
inline constexpr char WMI_HELPER_FILE[] = "cim\\adap\\wmi\\WMIHelper";

class WMIHelper {
public:
    // ---- CIM values to VARIANTs ----

    // A NUL value gives VT_NULL; a single value goes through getWMISingleData; a collection (or a
    // single embedded instance) gives VT_ARRAY | element type with a SAFEARRAY from
    // createSafeArray, or, for a type without VARIANT form (FILTER, ENUMERATION, INSTANCE,
    // POINTER), VT_ARRAY | VT_EMPTY without an array (traced at ERROR).
    static VARIANT getWMIData(const CimValue& value);
    // Builds in `array` a new SAFEARRAY (lower bound 0) of `elementType` holding each text of the
    // collection `value`, converted by getWMISingleData. On failure `array` stays null and
    // nothing is left allocated.
    static void createSafeArray(VARTYPE elementType, const CimValue& value, SAFEARRAY** array);
    // One single value by its CIM type (a type without VARIANT form gives VT_EMPTY, traced).
    static VARIANT getWMISingleData(const CimValue& value);
    // Puts every parameter of `params` into WMI's out-parameter object (borrowed). A parameter the
    // object does not declare (WBEM_E_NOT_FOUND) is skipped; any other refusal of Put raises
    // "Call to Put failed", with the parameters put before it left in the object.
    static void convertQelaMethodParamsToWMIMethodParams(const WMIParameterMap& params,
                                                         IWbemClassObject* outParams);

    // ---- VARIANTs to CIM values ----

    // Reads the non-system properties of WMI's in-parameter object into `params` (names already
    // present keep their value). An array without elements stays an array (an empty collection of
    // its element's type), unlike a property's: a method must tell an empty array from no value.
    // A null object gives S_OK; otherwise the result of EndEnumeration.
    static HRESULT convertWMIMethodParamsToQelaMethodParams(IWbemClassObject* inParams,
                                                            WMIParameterMap& params);
    // A single VARIANT by getCimSingleData; a VT_ARRAY one as a collection of its elements (NUL
    // when it has none). The VARIANT is only read.
    static CimValue getCimData(const VARIANT& value);
    // One single VARIANT by its type; types without CIM form give a NUL value.
    static CimValue getCimSingleData(const VARIANT& value);
    // Builds in `instance` a new CimInstance from the object's "__PATH" and non-system properties.
    // Returns the result of the property enumeration; `instance` stays null when anything raised.
    static HRESULT convertWmiCimInstanceToQelaCimInstance(IWbemClassObject* object,
                                                          std::unique_ptr<CimInstance>& instance);
    // Reads the object's non-system properties into `properties`; the result of EndEnumeration.
    static HRESULT getPropertiesFromWmiInstance(IWbemClassObject* object, CimPropertyMap& properties);
    // Copies element `index` of `array` into `element`, whose type field already holds the array's
    // element type; element types without a reader leave `element` untouched.
    static void GetElementFromArray(int index, SAFEARRAY* array, VARIANT& element);

    // ---- objects, paths and status ----

    // Parses the object's "__PATH" into a new path in `path` (null until success): a class
    // object's path has no keys, an instance's carries its keys.
    static void convertWMIObjectPathToQelaObjectPath(IWbemClassObject* object,
                                                     std::unique_ptr<CimObjectPath>& path);
    // The WMI HRESULT of a CIM status code; codes outside 1 to 17 give WBEM_E_FAILED (traced).
    static HRESULT convertQelaErrorCodeToWmiErrorCode(int code);
    // Fills `target`, an object WMI spawned from the source's class, with the source's properties
    // and then the keys of its path that it does not hold as properties: a key never replaces the
    // instance's own property of the same name. `nameSpace` (the
    // adapter's namespace, borrowed; may be null) serves the classes of embedded instances;
    // `sink` (borrowed; may be null) receives the status of a failed embedded instance.
    static void convertQelaCimInstanceToWMICimInstance(const CimInstance* source,
                                                       IWbemClassObject* target,
                                                       IWbemServices* nameSpace,
                                                       IWbemObjectSink* sink);
    // Puts every usable value of `properties` into `target`: NUL values and empty single texts are
    // passed over (the property keeps its spawned value), values for properties the class does
    // not define (WBEM_E_NOT_FOUND) are dropped, any other refusal raises "Call to Put failed".
    // An embedded instance is spawned from its class in `nameSpace`; when its class, its spawn
    // or its IUnknown cannot be obtained, or its Put fails, the property is skipped: traced and
    // reported to `sink` (when not null) with WBEM_STATUS_COMPLETE and the HRESULT.
    static void getPropertiesFromQelaMap(const CimPropertyMap& properties, IWbemClassObject* target,
                                         IWbemServices* nameSpace, IWbemObjectSink* sink);
};

// The wide string in the ANSI code page (characters without an ANSI form become the code page's
// default character). A null BSTR raises CimException code 1.
std::string getStringFromBSTR(BSTR text);
// A new BSTR of `text` read in the ANSI code page; the caller frees it with SysFreeString.
BSTR getBSTRFromString(const std::string& text);
// The same conversion into a new zero-terminated wide array.
std::unique_ptr<wchar_t[]> getWideStringFromString(const std::string& text);
// printf-style formatting into `buffer` of `size` bytes; returns the length produced. A null
// buffer or format, or a text that would not fit whole, raises CimException code 1.
int getCharFromVariant(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
// The property as IWbemClassObject::Get gives it (flags 0). The VARIANT starts as an empty
// VT_BSTR and the result of Get is not checked: a missing property gives a VT_BSTR with a null
// string. The caller clears the VARIANT. A null object or name raises CimException code 1.
VARIANT getPropertyVariant(IWbemClassObject* object, const wchar_t* name);

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMIHELPER_H
