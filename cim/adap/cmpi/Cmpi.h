/*
 * Lets a provider and a CIM server that were built apart call each other through plain C records
 * with agreed offsets. An object is a handle plus a table pointer: the caller picks a slot through
 * `ft` and passes the object itself back as the first argument, so `hdl` stays the business of
 * whoever made it. Control enters through a factory, which is given the broker and answers an MI
 * record; the server then calls through that record's table. The provider makes objects with the
 * broker's `eft`, hands them over through CMPIResult and reports the outcome as a CMPIStatus.
 * Single values travel as CMPIData, whose type and state say how to read its union.
 */
#ifndef CIM_ADAP_CMPI_CMPI_H
#define CIM_ADAP_CMPI_CMPI_H

// The CMPI 2.0 interface between a CIM server and this provider, written from the standard's
// published layout: the encapsulated types (a handle and a function table each), the function
// tables in the standard's slot order, the data records, the type and status codes, the broker's
// tables and the four MI records. Only the slots up to the last one either side calls are
// declared where the standard adds more at the end of a table (a table is only ever read through
// a pointer, so later slots need no declaration); every slot before them is declared in order.
//
// These layouts are a wire format between two separately built binaries: they must not change.
// The static_asserts at the end pin them on LP64, each with the reason in one line.
//
// Threads: declarations only.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- scalar types ----
typedef unsigned char CMPIBoolean;
// Holds one 16-bit code unit, so a character above U+FFFF does not fit in a single value. In C++
// it streams as a number: the letter A comes out as 65.
typedef unsigned short CMPIChar16;
// As an unsigned char it streams as a character in C++: the value 65 prints as A unless it is
// widened to an int first. CMPIBoolean and CMPISint8 behave the same way.
typedef unsigned char CMPIUint8;
typedef unsigned short CMPIUint16;
typedef unsigned int CMPIUint32;
typedef unsigned long long CMPIUint64;
// The sign is spelled out because plain char is unsigned on some platforms, where a stored -1
// would read back as 255.
typedef signed char CMPISint8;
typedef short CMPISint16;
typedef int CMPISint32;
typedef long long CMPISint64;
typedef float CMPIReal32;
typedef double CMPIReal64;
// Unsigned, so test for 0 before subtracting: with a count of 0, count - 1 is 4294967295 and a
// loop bounded by it runs far past the end.
typedef unsigned int CMPICount;
// Holds one of the codes below, alone or combined with CMPI_ARRAY. The largest combination,
// CMPI_ARRAY | CMPI_charsptr, is 0x3A00 and fits in the 16 bits.
typedef unsigned short CMPIType;
typedef unsigned short CMPIValueState;
typedef unsigned int CMPIFlags;

// ---- type codes ----
#define CMPI_null 0
// Each family of codes has its own bits, so a mask finds the family: bits 0 and 1 for boolean and
// char16, 2 and 3 for reals, 4 to 7 for integers, 8 to 12 for the CMPI_ENC family, 13 for arrays.
// The family name has the same number as its first member (CMPI_SIMPLE and CMPI_boolean are both
// 2), so use it as a mask and not as a type.
#define CMPI_SIMPLE (2)
#define CMPI_boolean (2 + 0)
#define CMPI_char16 (2 + 1)
#define CMPI_REAL ((2) << 2)
#define CMPI_real32 ((2 + 0) << 2)
#define CMPI_real64 ((2 + 1) << 2)
// The bit 0x80 is set in the signed codes too, so it means "integer", not "unsigned". To tell the
// two apart, mask with CMPI_SINT (0xC0) and compare: CMPI_sint32 is 0xE0 and gives 0xC0,
// CMPI_uint32 is 0xA0 and gives 0x80.
#define CMPI_UINT ((8) << 4)
#define CMPI_SINT ((8 + 4) << 4)
#define CMPI_uint8 ((8 + 0) << 4)
#define CMPI_uint16 ((8 + 1) << 4)
#define CMPI_uint32 ((8 + 2) << 4)
#define CMPI_uint64 ((8 + 3) << 4)
#define CMPI_sint8 ((8 + 4 + 0) << 4)
#define CMPI_sint16 ((8 + 4 + 1) << 4)
#define CMPI_sint32 ((8 + 4 + 2) << 4)
#define CMPI_sint64 ((8 + 4 + 3) << 4)
// 0x1000 is set in each code from CMPI_instance to CMPI_charsptr; the number added to 16 picks the
// type, so CMPI_string is (16 + 6) << 8 = 0x1600. The bit alone does not promise an object with a
// function table, as CMPI_chars, CMPI_ptr and CMPI_charsptr carry it too.
#define CMPI_ENC ((16) << 8)
#define CMPI_instance ((16 + 0) << 8)
#define CMPI_ref ((16 + 1) << 8)
#define CMPI_args ((16 + 2) << 8)
#define CMPI_class ((16 + 3) << 8)
#define CMPI_filter ((16 + 4) << 8)
#define CMPI_enumeration ((16 + 5) << 8)
#define CMPI_string ((16 + 6) << 8)
#define CMPI_chars ((16 + 7) << 8)
#define CMPI_dateTime ((16 + 8) << 8)
#define CMPI_ptr ((16 + 9) << 8)
#define CMPI_charsptr ((16 + 10) << 8)
// Combined with the element's code: an array of strings is 0x2000 | 0x1600 = 0x3600, and its value
// is in the union's `array`. Test this bit before the family masks, because 0x3600 & CMPI_ENC is
// nonzero as well; clearing it leaves the element type.
#define CMPI_ARRAY ((1) << 13)

// ---- value states ----
#define CMPI_goodValue (0)
// The states are bits and can be combined, so test them with & and not with ==. A key without a
// value is 0x100 | 0x200 = 0x300, which equals neither macro, and a key with a good value is
// 0x200, which differs from CMPI_goodValue.
#define CMPI_nullValue (1 << 8)
#define CMPI_keyValue (1 << 9)
#define CMPI_notFound (1 << 12)
// The top bit of the 16-bit state, 32768 in the unsigned CMPIValueState. Copied into a signed
// short it would become -32768 and no longer compare equal to this macro.
#define CMPI_badValue (1 << 15)

// ---- versions ----
#define CMPIVersion200 200
#define CMPICurrentVersion CMPIVersion200

// ---- status codes ----
typedef enum _CMPIrc {
    CMPI_RC_OK = 0,
    // Codes 1 to 17 are the CIM operation status numbers, which lets
    // CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode pass them on by number. It turns the rest
    // into this one, so 0 and 200 both become 1.
    CMPI_RC_ERR_FAILED = 1,
    CMPI_RC_ERR_ACCESS_DENIED = 2,
    CMPI_RC_ERR_INVALID_NAMESPACE = 3,
    CMPI_RC_ERR_INVALID_PARAMETER = 4,
    CMPI_RC_ERR_INVALID_CLASS = 5,
    CMPI_RC_ERR_NOT_FOUND = 6,
    CMPI_RC_ERR_NOT_SUPPORTED = 7,
    CMPI_RC_ERR_CLASS_HAS_CHILDREN = 8,
    CMPI_RC_ERR_CLASS_HAS_INSTANCES = 9,
    CMPI_RC_ERR_INVALID_SUPERCLASS = 10,
    CMPI_RC_ERR_ALREADY_EXISTS = 11,
    CMPI_RC_ERR_NO_SUCH_PROPERTY = 12,
    CMPI_RC_ERR_TYPE_MISMATCH = 13,
    CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED = 14,
    CMPI_RC_ERR_INVALID_QUERY = 15,
    CMPI_RC_ERR_METHOD_NOT_AVAILABLE = 16,
    CMPI_RC_ERR_METHOD_NOT_FOUND = 17,
    // This code and the next are answers of an MI's cleanup rather than failures of a request:
    // they ask the server to keep the library loaded, for now with 50 and for good with 51.
    CMPI_RC_DO_NOT_UNLOAD = 50,
    CMPI_RC_NEVER_UNLOAD = 51,
    CMPI_RC_ERR_INVALID_HANDLE = 60,
    CMPI_RC_ERR_INVALID_DATA_TYPE = 61,
    CMPI_RC_ERROR_SYSTEM = 100,
    CMPI_RC_ERROR = 200
} CMPIrc;

// ---- encapsulated types: a handle and a function table ----
struct _CMPIBroker;
// The names come first because records and tables refer to each other in a circle: CMPIStatus
// points to a CMPIString, whose table has functions that return a CMPIStatus.
struct _CMPIContext;
struct _CMPIResult;
struct _CMPIString;
struct _CMPIArray;
struct _CMPIEnumeration;
struct _CMPIInstance;
struct _CMPIObjectPath;
struct _CMPIArgs;
struct _CMPIDateTime;
struct _CMPISelectExp;
struct _CMPISelectCond;
struct _CMPISubCond;
struct _CMPIPredicate;
struct _CMPIError;
struct _CMPIBrokerExtFT;
struct _CMPIBrokerMemFT;
struct _CMPIGcStat;

typedef struct _CMPIBroker CMPIBroker;
typedef struct _CMPIContext CMPIContext;
typedef struct _CMPIResult CMPIResult;
typedef struct _CMPIString CMPIString;
typedef struct _CMPIArray CMPIArray;
typedef struct _CMPIEnumeration CMPIEnumeration;
typedef struct _CMPIInstance CMPIInstance;
typedef struct _CMPIObjectPath CMPIObjectPath;
typedef struct _CMPIArgs CMPIArgs;
typedef struct _CMPIDateTime CMPIDateTime;
typedef struct _CMPISelectExp CMPISelectExp;
// This type, CMPISubCond, CMPIPredicate, CMPIError and CMPIBrokerExtFT get no body in this header,
// so code built on it can hold and pass pointers to them but cannot look inside.
typedef struct _CMPISelectCond CMPISelectCond;
typedef struct _CMPISubCond CMPISubCond;
typedef struct _CMPIPredicate CMPIPredicate;
typedef struct _CMPIError CMPIError;
typedef struct _CMPIBrokerExtFT CMPIBrokerExtFT;
typedef struct _CMPIBrokerMemFT CMPIBrokerMemFT;
// What mark answers and release takes back: the broker's own record of a point in the thread's
// objects, opaque to the provider.
typedef struct _CMPIGcStat CMPIGcStat;
// Because this and CMPIFilter are void, a pointer to either takes any object pointer without a
// cast, and the compiler cannot catch a wrong one.
typedef void CMPIClass;
typedef void CMPIFilter;
typedef void* CMPIAccessor;

// The length goes with the pointer, so the block may contain zero bytes and must not be measured
// with strlen. The two members use 12 bytes and padding brings the record to 16.
typedef struct _CMPIValuePtr {
    void* ptr;
    CMPICount length;
} CMPIValuePtr;

// The union does not know which member is set; that is told by the CMPIType that goes with it.
// Storing a small member sets just its own bytes, so after a write to `boolean` a read of `uint32`
// gives no usable number. CMPI_string and CMPI_chars are easily mixed up: the first means the
// object in `string`, the second the raw text in `chars`.
typedef union _CMPIValue {
    CMPIUint64 uint64;
    CMPIUint32 uint32;
    CMPIUint16 uint16;
    CMPIUint8 uint8;
    CMPISint64 sint64;
    CMPISint32 sint32;
    CMPISint16 sint16;
    CMPISint8 sint8;
    CMPIReal64 real64;
    CMPIReal32 real32;
    CMPIBoolean boolean;
    CMPIChar16 char16;
    CMPIInstance* inst;
    CMPIObjectPath* ref;
    CMPIArgs* args;
    // Written with a capital, like `Enum` below, because class and enum are C++ keywords and
    // cannot name a member.
    CMPIClass* Class;
    CMPIFilter* filter;
    CMPIEnumeration* Enum;
    CMPIArray* array;
    CMPIString* string;
    char* chars;
    CMPIDateTime* dateTime;
    CMPIValuePtr dataPtr;
    // From here on the members are second names with the same types as earlier ones: Byte for
    // sint8, Short for sint16, Int for sint32, Long for sint64, Float for real32, Double for
    // real64. They add nothing to the size.
    CMPISint8 Byte;
    CMPISint16 Short;
    CMPISint32 Int;
    CMPISint64 Long;
    CMPIReal32 Float;
    CMPIReal64 Double;
} CMPIValue;

// Look at `state` before `value`: a type code does not promise that a value is there. A string
// property without a value can come as type 0x1600 with state 0x100, and `value.string` must then
// not be followed.
typedef struct _CMPIData {
    CMPIType type;
    CMPIValueState state;
    CMPIValue value;
} CMPIData;

// The size also decides how the record is returned. On the usual LP64 calling conventions these 16
// bytes come back in two registers, while the 24 bytes of CMPIData go through memory the caller
// provides; one more field here would switch the convention and break callers built earlier. `msg`
// is an object, so its text is read through its own getCharPtr.
typedef struct _CMPIStatus {
    CMPIrc rc;
    CMPIString* msg;
} CMPIStatus;

// ---- function tables of the encapsulated types ----
typedef struct _CMPIStringFT {
    // In the tables of the encapsulated types this int is padded to 8 bytes, so function slot n
    // lies at 8 * n: getCharPtr is slot 3, at 24. Slots 1 and 2 are release and clone in each of
    // them.
    int ftVersion;
    CMPIStatus (*release)(CMPIString* st);
    // A clone is not covered by the broker's clean-up at the end of the request: whoever asked for
    // it must call release on it.
    CMPIString* (*clone)(const CMPIString* st, CMPIStatus* rc);
    // Gives a pointer into the string object, not a copy to be freed. Copy the characters if they
    // are needed after the object is gone.
    const char* (*getCharPtr)(const CMPIString* st, CMPIStatus* rc);
} CMPIStringFT;

typedef struct _CMPIArrayFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIArray* ar);
    CMPIArray* (*clone)(const CMPIArray* ar, CMPIStatus* rc);
    CMPICount (*getSize)(const CMPIArray* ar, CMPIStatus* rc);
    // Gives the element type without the CMPI_ARRAY bit. An array of size 0 has no element whose
    // CMPIData could tell its type, so the type has to come from the array itself.
    CMPIType (*getSimpleType)(const CMPIArray* ar, CMPIStatus* rc);
    CMPIData (*getElementAt)(const CMPIArray* ar, CMPICount index, CMPIStatus* rc);
    // The table has no slot that appends or resizes: the `max` given to the broker's newArray
    // fixes the size, and valid indexes run from 0 to max - 1.
    CMPIStatus (*setElementAt)(CMPIArray* ar, CMPICount index, const CMPIValue* value,
                               CMPIType type);
} CMPIArrayFT;

typedef struct _CMPIEnumerationFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIEnumeration* en);
    CMPIEnumeration* (*clone)(const CMPIEnumeration* en, CMPIStatus* rc);
    // Moves the enumeration on by one although the parameter is const, so ask hasNext before each
    // call. There is no slot to go back; toArray is the way to reach elements by index.
    CMPIData (*getNext)(const CMPIEnumeration* en, CMPIStatus* rc);
    CMPIBoolean (*hasNext)(const CMPIEnumeration* en, CMPIStatus* rc);
    CMPIArray* (*toArray)(const CMPIEnumeration* en, CMPIStatus* rc);
} CMPIEnumerationFT;

typedef struct _CMPIInstanceFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIInstance* inst);
    CMPIInstance* (*clone)(const CMPIInstance* inst, CMPIStatus* rc);
    CMPIData (*getProperty)(const CMPIInstance* inst, const char* name, CMPIStatus* rc);
    // `name` is an output here: for an index from 0 to getPropertyCount - 1 the call gives the
    // property's name along with its data. This is how a caller walks properties whose names it
    // does not know, while getProperty needs the name beforehand.
    CMPIData (*getPropertyAt)(const CMPIInstance* inst, CMPICount index, CMPIString** name,
                              CMPIStatus* rc);
    CMPICount (*getPropertyCount)(const CMPIInstance* inst, CMPIStatus* rc);
    // The const covers just the two pointers of the record; the properties lie behind `hdl` and do
    // change. The same holds for addArg, addEntry and the return slots of CMPIResult.
    CMPIStatus (*setProperty)(const CMPIInstance* inst, const char* name, const CMPIValue* value,
                              CMPIType type);
    CMPIObjectPath* (*getObjectPath)(const CMPIInstance* inst, CMPIStatus* rc);
    // No count goes with either list, so each must end in a null pointer.
    CMPIStatus (*setPropertyFilter)(CMPIInstance* inst, const char** propertyList,
                                    const char** keys);
    CMPIStatus (*setObjectPath)(CMPIInstance* inst, const CMPIObjectPath* op);
} CMPIInstanceFT;

typedef struct _CMPIObjectPathFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIObjectPath* op);
    CMPIObjectPath* (*clone)(const CMPIObjectPath* op, CMPIStatus* rc);
    // Functions with nothing else to return answer their status directly, as this one does; those
    // that return an object, data or a count report it through the trailing `rc`. A caller has to
    // check the right one of the two.
    CMPIStatus (*setNameSpace)(CMPIObjectPath* op, const char* ns);
    CMPIString* (*getNameSpace)(const CMPIObjectPath* op, CMPIStatus* rc);
    CMPIStatus (*setHostname)(CMPIObjectPath* op, const char* hn);
    CMPIString* (*getHostname)(const CMPIObjectPath* op, CMPIStatus* rc);
    CMPIStatus (*setClassName)(CMPIObjectPath* op, const char* cn);
    CMPIString* (*getClassName)(const CMPIObjectPath* op, CMPIStatus* rc);
    CMPIStatus (*addKey)(CMPIObjectPath* op, const char* name, const CMPIValue* value,
                         CMPIType type);
    CMPIData (*getKey)(const CMPIObjectPath* op, const char* name, CMPIStatus* rc);
    CMPIData (*getKeyAt)(const CMPIObjectPath* op, CMPICount index, CMPIString** name,
                         CMPIStatus* rc);
    CMPICount (*getKeyCount)(const CMPIObjectPath* op, CMPIStatus* rc);
    CMPIStatus (*setNameSpaceFromObjectPath)(CMPIObjectPath* op, const CMPIObjectPath* src);
    CMPIStatus (*setHostAndNameSpaceFromObjectPath)(CMPIObjectPath* op, const CMPIObjectPath* src);
    // The four qualifier slots hold places 15 to 18. Without them toString would be read at 8 * 15
    // = 120, where the server has getClassQualifier, and the call would run the wrong function.
    CMPIData (*getClassQualifier)(const CMPIObjectPath* op, const char* qName, CMPIStatus* rc);
    CMPIData (*getPropertyQualifier)(const CMPIObjectPath* op, const char* pName,
                                     const char* qName, CMPIStatus* rc);
    CMPIData (*getMethodQualifier)(const CMPIObjectPath* op, const char* method,
                                   const char* qName, CMPIStatus* rc);
    CMPIData (*getParameterQualifier)(const CMPIObjectPath* op, const char* mName,
                                      const char* pName, const char* qName, CMPIStatus* rc);
    CMPIString* (*toString)(const CMPIObjectPath* op, CMPIStatus* rc);
} CMPIObjectPathFT;

typedef struct _CMPIArgsFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIArgs* as);
    CMPIArgs* (*clone)(const CMPIArgs* as, CMPIStatus* rc);
    CMPIStatus (*addArg)(const CMPIArgs* as, const char* name, const CMPIValue* value,
                         CMPIType type);
    CMPIData (*getArg)(const CMPIArgs* as, const char* name, CMPIStatus* rc);
    CMPIData (*getArgAt)(const CMPIArgs* as, CMPICount index, CMPIString** name, CMPIStatus* rc);
    CMPICount (*getArgCount)(const CMPIArgs* as, CMPIStatus* rc);
} CMPIArgsFT;

typedef struct _CMPIDateTimeFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIDateTime* dt);
    CMPIDateTime* (*clone)(const CMPIDateTime* dt, CMPIStatus* rc);
    // The number alone does not say whether it is a point in time or a length of time; isInterval
    // does. Both are needed to build an equal object with the broker's newDateTimeFromBinary.
    CMPIUint64 (*getBinaryFormat)(const CMPIDateTime* dt, CMPIStatus* rc);
    CMPIString* (*getStringFormat)(const CMPIDateTime* dt, CMPIStatus* rc);
    CMPIBoolean (*isInterval)(const CMPIDateTime* dt, CMPIStatus* rc);
} CMPIDateTimeFT;

typedef struct _CMPISelectExpFT {
    int ftVersion;
    CMPIStatus (*release)(CMPISelectExp* se);
    CMPISelectExp* (*clone)(const CMPISelectExp* se, CMPIStatus* rc);
    CMPIBoolean (*evaluate)(const CMPISelectExp* se, const CMPIInstance* inst, CMPIStatus* rc);
    CMPIString* (*getString)(const CMPISelectExp* se, CMPIStatus* rc);
    CMPISelectCond* (*getDOC)(const CMPISelectExp* se, CMPIStatus* rc);
    CMPISelectCond* (*getCOD)(const CMPISelectExp* se, CMPIStatus* rc);
    CMPIBoolean (*evaluateUsingAccessor)(const CMPISelectExp* se, CMPIAccessor* accessor,
                                         void* parm, CMPIStatus* rc);
} CMPISelectExpFT;

typedef struct _CMPIContextFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIContext* ctx);
    CMPIContext* (*clone)(const CMPIContext* ctx, CMPIStatus* rc);
    CMPIData (*getEntry)(const CMPIContext* ctx, const char* name, CMPIStatus* rc);
    CMPIData (*getEntryAt)(const CMPIContext* ctx, CMPICount index, CMPIString** name,
                           CMPIStatus* rc);
    CMPICount (*getEntryCount)(const CMPIContext* ctx, CMPIStatus* rc);
    CMPIStatus (*addEntry)(const CMPIContext* ctx, const char* name, const CMPIValue* value,
                           const CMPIType type);
} CMPIContextFT;

typedef struct _CMPIResultFT {
    int ftVersion;
    CMPIStatus (*release)(CMPIResult* rslt);
    CMPIResult* (*clone)(const CMPIResult* rslt, CMPIStatus* rc);
    // A request calls one of the return slots once per element, in the order the client is to see,
    // and returnDone once after the last.
    CMPIStatus (*returnData)(const CMPIResult* rslt, const CMPIValue* value, const CMPIType type);
    CMPIStatus (*returnInstance)(const CMPIResult* rslt, const CMPIInstance* inst);
    CMPIStatus (*returnObjectPath)(const CMPIResult* rslt, const CMPIObjectPath* ref);
    CMPIStatus (*returnDone)(const CMPIResult* rslt);
    CMPIStatus (*returnError)(const CMPIResult* rslt, const CMPIError* er);
} CMPIResultFT;

// `ft` may point to a table with more slots than are declared here, so never copy a table by its
// sizeof: the later slots would be lost.
struct _CMPIString { void* hdl; CMPIStringFT* ft; };
struct _CMPIArray { void* hdl; CMPIArrayFT* ft; };
struct _CMPIEnumeration { void* hdl; CMPIEnumerationFT* ft; };
struct _CMPIInstance { void* hdl; CMPIInstanceFT* ft; };
struct _CMPIObjectPath { void* hdl; CMPIObjectPathFT* ft; };
struct _CMPIArgs { void* hdl; CMPIArgsFT* ft; };
struct _CMPIDateTime { void* hdl; CMPIDateTimeFT* ft; };
struct _CMPISelectExp { void* hdl; CMPISelectExpFT* ft; };
struct _CMPIContext { void* hdl; CMPIContextFT* ft; };
struct _CMPIResult { void* hdl; CMPIResultFT* ft; };

// ---- the broker ----
typedef struct _CMPIBrokerFT {
    // Two ints fill the first 8 bytes and the name the next 8, so function slot n lies at 8 * (n +
    // 1) here: deliverIndication is slot 4, at 40.
    unsigned int brokerCapabilities;
    unsigned int brokerVersion;
    const char* brokerName;
    // Attaching takes three steps: call this on a thread the server already knows, pass the
    // context it answers to attachThread on the new thread before other broker calls there, and
    // call detachThread on that thread at the end.
    CMPIContext* (*prepareAttachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
    CMPIStatus (*attachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
    CMPIStatus (*detachThread)(const CMPIBroker* mb, const CMPIContext* ctx);
    CMPIStatus (*deliverIndication)(const CMPIBroker* mb, const CMPIContext* ctx, const char* ns,
                                    const CMPIInstance* ind);
    CMPIEnumeration* (*enumerateInstanceNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                               const CMPIObjectPath* op, CMPIStatus* rc);
    // This and the other instance, association and method calls in this table are requests to the
    // server, which may route them back to the calling provider. Holding a lock across one can
    // therefore block on itself.
    CMPIInstance* (*getInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                                 const CMPIObjectPath* op, const char** properties,
                                 CMPIStatus* rc);
    CMPIObjectPath* (*createInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                                      const CMPIObjectPath* op, const CMPIInstance* inst,
                                      CMPIStatus* rc);
    CMPIStatus (*modifyInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                                 const CMPIObjectPath* op, const CMPIInstance* inst,
                                 const char** properties);
    CMPIStatus (*deleteInstance)(const CMPIBroker* mb, const CMPIContext* ctx,
                                 const CMPIObjectPath* op);
    CMPIEnumeration* (*execQuery)(const CMPIBroker* mb, const CMPIContext* ctx,
                                  const CMPIObjectPath* op, const char* query, const char* lang,
                                  CMPIStatus* rc);
    CMPIEnumeration* (*enumerateInstances)(const CMPIBroker* mb, const CMPIContext* ctx,
                                           const CMPIObjectPath* op, const char** properties,
                                           CMPIStatus* rc);
    CMPIEnumeration* (*associators)(const CMPIBroker* mb, const CMPIContext* ctx,
                                    const CMPIObjectPath* op, const char* assocClass,
                                    const char* resultClass, const char* role,
                                    const char* resultRole, const char** properties,
                                    CMPIStatus* rc);
    CMPIEnumeration* (*associatorNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                        const CMPIObjectPath* op, const char* assocClass,
                                        const char* resultClass, const char* role,
                                        const char* resultRole, CMPIStatus* rc);
    CMPIEnumeration* (*references)(const CMPIBroker* mb, const CMPIContext* ctx,
                                   const CMPIObjectPath* op, const char* resultClass,
                                   const char* role, const char** properties, CMPIStatus* rc);
    CMPIEnumeration* (*referenceNames)(const CMPIBroker* mb, const CMPIContext* ctx,
                                       const CMPIObjectPath* op, const char* resultClass,
                                       const char* role, CMPIStatus* rc);
    // Three results come back apart: the method's return value as the CMPIData, its output
    // parameters in `out`, and in `rc` whether the call itself worked. Check `rc` before using the
    // other two.
    CMPIData (*invokeMethod)(const CMPIBroker* mb, const CMPIContext* ctx,
                             const CMPIObjectPath* op, const char* method, const CMPIArgs* in,
                             CMPIArgs* out, CMPIStatus* rc);
    CMPIStatus (*setProperty)(const CMPIBroker* mb, const CMPIContext* ctx,
                              const CMPIObjectPath* op, const char* name, const CMPIValue* value,
                              const CMPIType type);
    CMPIData (*getProperty)(const CMPIBroker* mb, const CMPIContext* ctx,
                            const CMPIObjectPath* op, const char* name, CMPIStatus* rc);
} CMPIBrokerFT;

typedef struct _CMPIBrokerEncFT {
    int ftVersion;
    CMPIInstance* (*newInstance)(const CMPIBroker* mb, const CMPIObjectPath* op, CMPIStatus* rc);
    CMPIObjectPath* (*newObjectPath)(const CMPIBroker* mb, const char* ns, const char* cn,
                                     CMPIStatus* rc);
    CMPIArgs* (*newArgs)(const CMPIBroker* mb, CMPIStatus* rc);
    CMPIString* (*newString)(const CMPIBroker* mb, const char* data, CMPIStatus* rc);
    CMPIArray* (*newArray)(const CMPIBroker* mb, CMPICount max, CMPIType type, CMPIStatus* rc);
    CMPIDateTime* (*newDateTime)(const CMPIBroker* mb, CMPIStatus* rc);
    CMPIDateTime* (*newDateTimeFromBinary)(const CMPIBroker* mb, CMPIUint64 binTime,
                                           CMPIBoolean interval, CMPIStatus* rc);
    // The counterpart of CMPIDateTime's getStringFormat: text taken from one can be given to the
    // other, which suits a data model that keeps datetimes as text.
    CMPIDateTime* (*newDateTimeFromChars)(const CMPIBroker* mb, const char* utcTime,
                                          CMPIStatus* rc);
    CMPISelectExp* (*newSelectExp)(const CMPIBroker* mb, const char* query, const char* lang,
                                   CMPIArray** projection, CMPIStatus* rc);
    CMPIBoolean (*classPathIsA)(const CMPIBroker* mb, const CMPIObjectPath* op, const char* type,
                                CMPIStatus* rc);
    CMPIString* (*toString)(const CMPIBroker* mb, const void* object, CMPIStatus* rc);
    CMPIBoolean (*isOfType)(const CMPIBroker* mb, const void* object, const char* type,
                            CMPIStatus* rc);
    CMPIString* (*getType)(const CMPIBroker* mb, const void* object, CMPIStatus* rc);
    // A variadic function cannot see where its arguments end, so `count` must match the number of
    // message inserts that follow.
    CMPIString* (*getMessage)(const CMPIBroker* mb, const char* msgId, const char* defMsg,
                              CMPIStatus* rc, CMPICount count, ...);
    CMPIStatus (*logMessage)(const CMPIBroker* mb, int severity, const char* id,
                             const char* text, const CMPIString* string);
    CMPIStatus (*trace)(const CMPIBroker* mb, int level, const char* component, const char* text,
                        const CMPIString* string);
} CMPIBrokerEncFT;

// The broker's memory functions: mark notes where the calling thread's objects stand, release
// frees every object the thread made since that mark; the other slots allocate and free single
// objects explicitly. The standard's 2.0 table ends at freeSelectExp (freeChars came later).
typedef struct _CMPIBrokerMemFT {
    int ftVersion;
    CMPIGcStat* (*mark)(const CMPIBroker* mb, CMPIStatus* rc);
    // Everything the thread made since the mark is gone after this call, including text reached
    // through getCharPtr, so copy what is still needed first. Call it on the thread that set the
    // mark.
    CMPIStatus (*release)(const CMPIBroker* mb, const CMPIGcStat* gc);
    void* (*cmpiMalloc)(const CMPIBroker* mb, size_t size);
    void* (*cmpiCalloc)(const CMPIBroker* mb, size_t nElems, size_t sizeElem);
    void* (*cmpiRealloc)(const CMPIBroker* mb, void* ptr, size_t size);
    char* (*cmpiStrDup)(const CMPIBroker* mb, const char* str);
    // Pairs with the cmpiMalloc, cmpiCalloc, cmpiRealloc and cmpiStrDup slots, not with the C
    // library's free. Objects from the factory table go to the typed slot of their own kind below.
    void (*cmpiFree)(const CMPIBroker* mb, void* ptr);
    void (*freeInstance)(const CMPIBroker* mb, CMPIInstance* inst);
    void (*freeObjectPath)(const CMPIBroker* mb, CMPIObjectPath* obj);
    void (*freeArgs)(const CMPIBroker* mb, CMPIArgs* args);
    void (*freeString)(const CMPIBroker* mb, CMPIString* str);
    void (*freeArray)(const CMPIBroker* mb, CMPIArray* array);
    void (*freeDateTime)(const CMPIBroker* mb, CMPIDateTime* date);
    void (*freeSelectExp)(const CMPIBroker* mb, CMPISelectExp* se);
} CMPIBrokerMemFT;

struct _CMPIBroker {
    void* hdl;
    CMPIBrokerFT* bft;
    CMPIBrokerEncFT* eft;
    // The table's type is incomplete in this header, but the pointer has to stay: without it `mft`
    // would move from offset 32 to 24.
    CMPIBrokerExtFT* xft;
    CMPIBrokerMemFT* mft;
};

// ---- the MI records of the four families ----
struct _CMPIInstanceMI;
struct _CMPIMethodMI;
struct _CMPIAssociationMI;
struct _CMPIIndicationMI;
typedef struct _CMPIInstanceMI CMPIInstanceMI;
typedef struct _CMPIMethodMI CMPIMethodMI;
typedef struct _CMPIAssociationMI CMPIAssociationMI;
typedef struct _CMPIIndicationMI CMPIIndicationMI;

typedef struct _CMPIInstanceMIFT {
    // The MI tables start with two ints that share the first 8 bytes, then the name, so function
    // slot n lies at 8 * (n + 1): cleanup is slot 1 at 16, execQuery slot 8 at 72.
    int ftVersion;
    int miVersion;
    const char* miName;
    // `terminating` tells whether the server is shutting down. If it is false, the provider may
    // answer CMPI_RC_DO_NOT_UNLOAD or CMPI_RC_NEVER_UNLOAD to stay loaded.
    CMPIStatus (*cleanup)(CMPIInstanceMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
    CMPIStatus (*enumerateInstanceNames)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                         const CMPIResult* rslt, const CMPIObjectPath* op);
    // The instances go out through `rslt`; the returned status just tells how the request ended.
    // `properties` has no count and ends in a null pointer, and a null list means all properties.
    CMPIStatus (*enumerateInstances)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                     const CMPIResult* rslt, const CMPIObjectPath* op,
                                     const char** properties);
    CMPIStatus (*getInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char** properties);
    CMPIStatus (*createInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                 const CMPIResult* rslt, const CMPIObjectPath* op,
                                 const CMPIInstance* inst);
    // Here `properties` limits what is changed rather than what is shown: properties of `inst`
    // that are not in the list are to be left as they are.
    CMPIStatus (*modifyInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                 const CMPIResult* rslt, const CMPIObjectPath* op,
                                 const CMPIInstance* inst, const char** properties);
    CMPIStatus (*deleteInstance)(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                 const CMPIResult* rslt, const CMPIObjectPath* op);
    CMPIStatus (*execQuery)(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char* query, const char* lang);
} CMPIInstanceMIFT;

typedef struct _CMPIMethodMIFT {
    int ftVersion;
    int miVersion;
    const char* miName;
    CMPIStatus (*cleanup)(CMPIMethodMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
    // The method's return value leaves through `rslt` and its output parameters through `out`. The
    // broker's slot of the same name differs: it hands the return value back as CMPIData.
    CMPIStatus (*invokeMethod)(CMPIMethodMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                               const CMPIObjectPath* op, const char* method, const CMPIArgs* in,
                               CMPIArgs* out);
} CMPIMethodMIFT;

typedef struct _CMPIAssociationMIFT {
    int ftVersion;
    int miVersion;
    const char* miName;
    CMPIStatus (*cleanup)(CMPIAssociationMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
    // Answers the objects at the far end of the associations, while references answers the
    // association instances themselves. The class and role arguments narrow the answer, and a null
    // one sets no limit.
    CMPIStatus (*associators)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                              const CMPIResult* rslt, const CMPIObjectPath* op,
                              const char* assocClass, const char* resultClass, const char* role,
                              const char* resultRole, const char** properties);
    CMPIStatus (*associatorNames)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                                  const CMPIResult* rslt, const CMPIObjectPath* op,
                                  const char* assocClass, const char* resultClass,
                                  const char* role, const char* resultRole);
    CMPIStatus (*references)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                             const CMPIResult* rslt, const CMPIObjectPath* op,
                             const char* resultClass, const char* role, const char** properties);
    CMPIStatus (*referenceNames)(CMPIAssociationMI* mi, const CMPIContext* ctx,
                                 const CMPIResult* rslt, const CMPIObjectPath* op,
                                 const char* resultClass, const char* role);
} CMPIAssociationMIFT;

typedef struct _CMPIIndicationMIFT {
    int ftVersion;
    int miVersion;
    const char* miName;
    CMPIStatus (*cleanup)(CMPIIndicationMI* mi, const CMPIContext* ctx, CMPIBoolean terminating);
    CMPIStatus (*authorizeFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                  const CMPISelectExp* filter, const char* className,
                                  const CMPIObjectPath* op, const char* owner);
    CMPIStatus (*mustPoll)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                           const CMPISelectExp* filter, const char* className,
                           const CMPIObjectPath* classPath);
    // `firstActivation` is true for the first filter on a class and `lastActivation` below for the
    // last one to go, so a provider can start and stop its watching once, however many filters are
    // active in between.
    CMPIStatus (*activateFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                 const CMPISelectExp* filter, const char* className,
                                 const CMPIObjectPath* classPath, CMPIBoolean firstActivation);
    CMPIStatus (*deActivateFilter)(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                   const CMPISelectExp* filter, const char* className,
                                   const CMPIObjectPath* classPath, CMPIBoolean lastActivation);
    // Separate from the filters: an active filter says what to watch, and indications may be
    // delivered between this call and disableIndications.
    CMPIStatus (*enableIndications)(CMPIIndicationMI* mi, const CMPIContext* ctx);
    CMPIStatus (*disableIndications)(CMPIIndicationMI* mi, const CMPIContext* ctx);
} CMPIIndicationMIFT;

struct _CMPIInstanceMI { void* hdl; CMPIInstanceMIFT* ft; };
struct _CMPIMethodMI { void* hdl; CMPIMethodMIFT* ft; };
struct _CMPIAssociationMI { void* hdl; CMPIAssociationMIFT* ft; };
struct _CMPIIndicationMI { void* hdl; CMPIIndicationMIFT* ft; };

// The four factories' type: the server calls <provider>_Create_<Family>MI(broker, context, rc).
typedef CMPIInstanceMI* (*CMPIInstanceMIFactory)(const CMPIBroker*, const CMPIContext*,
                                                 CMPIStatus*);
// A factory that fails answers null and puts the reason in the status. The record it returns, and
// the table behind it, must outlive the call because the server calls through them later, so they
// cannot be local variables.
typedef CMPIMethodMI* (*CMPIMethodMIFactory)(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
typedef CMPIAssociationMI* (*CMPIAssociationMIFactory)(const CMPIBroker*, const CMPIContext*,
                                                       CMPIStatus*);
typedef CMPIIndicationMI* (*CMPIIndicationMIFactory)(const CMPIBroker*, const CMPIContext*,
                                                     CMPIStatus*);

} // extern "C"

// ---- pinned layouts (LP64) ----
#if defined(__LP64__)
#define CMPI_PIN_SIZE(T, n, why) static_assert(sizeof(T) == (n), why)
// A pin proves how many bytes lie before a member, not which members they are: with release and
// clone swapped, getCharPtr would still be at 24. The order between two pins rests on the
// declarations alone. The numbers assume 8-byte pointers, hence the LP64 condition; with 4-byte
// ones getCharPtr would be at 12.
#define CMPI_PIN_OFF(T, f, n, why) static_assert(offsetof(T, f) == (n), why)
CMPI_PIN_SIZE(CMPIBoolean, 1, "booleans cross by value as one byte in every slot that takes one");
CMPI_PIN_SIZE(CMPIType, 2, "the type code is 16 bits in CMPIData and in every setter");
CMPI_PIN_SIZE(CMPIChar16, 2, "CHAR16 values are UCS-2 code units");
CMPI_PIN_SIZE(CMPICount, 4, "counts and indexes are 32-bit on both sides");
CMPI_PIN_SIZE(CMPIrc, 4, "the return code is a C enum, an int on the server's compiler");
CMPI_PIN_SIZE(CMPIValuePtr, 16, "the widest union member: pointer plus count, padded to 8");
CMPI_PIN_SIZE(CMPIValue, 16, "CMPIData and every setter pass the value union by this size");
CMPI_PIN_SIZE(CMPIData, 24, "CMPIData is returned by value: caller and callee agree on 24 bytes");
CMPI_PIN_OFF(CMPIData, type, 0, "the type leads the record");
CMPI_PIN_OFF(CMPIData, state, 2, "the value state follows the 16-bit type without padding");
CMPI_PIN_OFF(CMPIData, value, 8, "the union is 8-aligned because of its 64-bit members");
CMPI_PIN_SIZE(CMPIStatus, 16, "CMPIStatus is returned by value from every MI function");
CMPI_PIN_OFF(CMPIStatus, rc, 0, "the server reads the code first");
CMPI_PIN_OFF(CMPIStatus, msg, 8, "the message pointer follows the 4-byte code after padding");
CMPI_PIN_SIZE(CMPIString, 16, "every encapsulated object is a handle then its function table");
CMPI_PIN_OFF(CMPIString, ft, 8, "the server's objects are read through ft at offset 8");
CMPI_PIN_OFF(CMPIInstance, ft, 8, "instances are encapsulated like every other object");
CMPI_PIN_OFF(CMPIObjectPath, ft, 8, "object paths are encapsulated like every other object");
CMPI_PIN_OFF(CMPIStringFT, getCharPtr, 24, "string slot 3, after the version and two slots");
CMPI_PIN_OFF(CMPIArrayFT, getElementAt, 40, "array slot 5");
CMPI_PIN_OFF(CMPIArrayFT, setElementAt, 48, "array slot 6");
CMPI_PIN_OFF(CMPIEnumerationFT, hasNext, 32, "enumeration slot 4");
CMPI_PIN_OFF(CMPIInstanceFT, getPropertyAt, 32, "instance slot 4");
CMPI_PIN_OFF(CMPIInstanceFT, setProperty, 48, "instance slot 6");
CMPI_PIN_OFF(CMPIInstanceFT, getObjectPath, 56, "instance slot 7");
CMPI_PIN_OFF(CMPIObjectPathFT, getClassName, 64, "object path slot 8");
CMPI_PIN_OFF(CMPIObjectPathFT, addKey, 72, "object path slot 9");
CMPI_PIN_OFF(CMPIObjectPathFT, getKeyAt, 88, "object path slot 11");
CMPI_PIN_OFF(CMPIObjectPathFT, toString, 152, "object path slot 19, after the four qualifier slots");
CMPI_PIN_OFF(CMPIArgsFT, getArgAt, 40, "args slot 5");
CMPI_PIN_OFF(CMPIArgsFT, getArgCount, 48, "args slot 6");
CMPI_PIN_OFF(CMPIDateTimeFT, getStringFormat, 32, "datetime slot 4");
CMPI_PIN_OFF(CMPISelectExpFT, getString, 32, "select expression slot 4");
CMPI_PIN_OFF(CMPIResultFT, returnData, 24, "result slot 3");
CMPI_PIN_OFF(CMPIResultFT, returnDone, 48, "result slot 6");
CMPI_PIN_SIZE(CMPIBroker, 40, "the broker is a handle and four table pointers");
CMPI_PIN_OFF(CMPIBroker, bft, 8, "the up-call table follows the handle");
CMPI_PIN_OFF(CMPIBroker, eft, 16, "the encapsulated-object factory table is second");
CMPI_PIN_OFF(CMPIBroker, xft, 24, "the extended-services table is third");
CMPI_PIN_OFF(CMPIBroker, mft, 32, "the memory table is the last of the four");
// 8 + 14 * 8 = 120. Declaring one more slot at the end would make it 128 and stop the build here,
// although the earlier offsets would still be right.
CMPI_PIN_SIZE(CMPIBrokerMemFT, 120, "the version padded to 8, then the 14 slots of 2.0");
CMPI_PIN_OFF(CMPIBrokerMemFT, mark, 8, "memory slot 1, after the version int padded to 8");
CMPI_PIN_OFF(CMPIBrokerMemFT, release, 16, "memory slot 2");
CMPI_PIN_OFF(CMPIBrokerMemFT, cmpiMalloc, 24, "memory slot 3");
CMPI_PIN_OFF(CMPIBrokerMemFT, cmpiFree, 56, "memory slot 7, after calloc, realloc and strdup");
CMPI_PIN_OFF(CMPIBrokerMemFT, freeInstance, 64, "memory slot 8, the first of the typed frees");
CMPI_PIN_OFF(CMPIBrokerMemFT, freeString, 88, "memory slot 11");
CMPI_PIN_OFF(CMPIBrokerMemFT, freeSelectExp, 112, "memory slot 14, the last of 2.0");
CMPI_PIN_OFF(CMPIBrokerFT, prepareAttachThread, 16, "after capabilities, version and name");
CMPI_PIN_OFF(CMPIBrokerFT, deliverIndication, 40, "broker slot 4");
CMPI_PIN_OFF(CMPIBrokerFT, enumerateInstanceNames, 48, "broker slot 5");
CMPI_PIN_OFF(CMPIBrokerFT, getInstance, 56, "broker slot 6");
CMPI_PIN_OFF(CMPIBrokerFT, enumerateInstances, 96, "broker slot 11, after execQuery");
// 152 is slot 18 here but slot 19 in CMPIObjectPathFT, because 16 bytes precede the first function
// in this table and 8 in that one. Work out a new pin with the rule of its own table.
CMPI_PIN_OFF(CMPIBrokerFT, getProperty, 152, "broker slot 18, the last of 2.0");
CMPI_PIN_OFF(CMPIBrokerEncFT, newInstance, 8, "the version int is padded to 8");
CMPI_PIN_OFF(CMPIBrokerEncFT, newString, 32, "factory slot 4");
CMPI_PIN_OFF(CMPIBrokerEncFT, newDateTimeFromChars, 64, "factory slot 8");
CMPI_PIN_OFF(CMPIBrokerEncFT, classPathIsA, 80, "factory slot 10");
CMPI_PIN_OFF(CMPIInstanceMIFT, miName, 8, "two ints, then the MI name");
CMPI_PIN_OFF(CMPIInstanceMIFT, cleanup, 16, "the first function slot of every MI table");
CMPI_PIN_OFF(CMPIInstanceMIFT, execQuery, 72, "instance MI slot 8");
CMPI_PIN_OFF(CMPIMethodMIFT, invokeMethod, 24, "method MI slot 2");
CMPI_PIN_OFF(CMPIAssociationMIFT, referenceNames, 48, "association MI slot 5");
CMPI_PIN_OFF(CMPIIndicationMIFT, disableIndications, 64, "indication MI slot 7");
CMPI_PIN_SIZE(CMPIInstanceMI, 16, "the MI record is a handle and its table");
CMPI_PIN_OFF(CMPIInstanceMI, ft, 8, "the server reads the table at offset 8");
#undef CMPI_PIN_SIZE
#undef CMPI_PIN_OFF
#endif

#endif // CIM_ADAP_CMPI_CMPI_H
