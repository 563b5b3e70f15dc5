#ifndef VXK_DTYPE_COMPONENTUTIL_H
#define VXK_DTYPE_COMPONENTUTIL_H

// Helpers of the storage object classes: text OIDs, attribute values built from texts and bytes,
// and the two controller filters the facades apply to controller lists.
//
// Text OIDs: the bytes of the text followed by one zero byte, which the OID's length counts. A
// child's OID is its parent's text with a suffix appended.
//
// Threads: stateless; safe for concurrent use. Every value returned by pointer is new and owned
// by the caller.

#include <list>
#include <string>

#include "fwk/dtype/OID.h"

namespace fwk::dtype {
class RepositoryObject;
class ReferenceValue;
class StringValue;
} // namespace fwk::dtype

namespace computl {

class Util {
public:
    Util() = delete;

    // Size of the work buffer of the OID-with-suffix form: at most 255 text bytes and a zero.
    static constexpr int OID_WORK_BUFFER_SIZE = 256;

    // `prefix` (nothing when null), then `name`, then one zero byte; length counts all of them.
    // A null `name` fails the check (env::QelaException code 1).
    static fwk::dtype::OID makeOid(char const* prefix, char const* name);
    // The base's text (makeOidBuf) followed by `name` and one zero byte: the base's own last byte
    // (its terminating zero, for OIDs made here) does not remain inside the new OID.
    // A base of length 0 or of more than 255 text bytes is refused as in makeOidBuf.
    static fwk::dtype::OID makeOid(fwk::dtype::OID base, char const* name);
    // `lenA` bytes of `a` (nothing when null), `lenB` bytes of `b`, one zero byte; length
    // lenA + lenB + 1. A negative length, or a null `b` with lenB above 0, fails the check
    // (code 1) and nothing is read.
    static fwk::dtype::OID makeOid(unsigned char const* a, int lenA, unsigned char const* b, int lenB);
    // The OID's bytes without its last byte, up to the first zero byte. A length of 0, or more
    // than 255 text bytes (length above 256), is refused: ERROR trace and env::QelaException
    // code 1; the 256-byte work buffer is never read or written past its end.
    static std::string makeOidBuf(fwk::dtype::OID oid);

    // Text value of a copy of `text`, its length counting the terminating zero. Null gives the
    // empty text (length 1). Never null.
    static fwk::dtype::StringValue* makeStringValue(char const* text);
    // Byte-string value of the `len` bytes (no terminator counted); null when `bytes` is null or
    // `len` is 0 or below. Callers that store the result check it.
    static fwk::dtype::StringValue* makeStringValue(unsigned char const* bytes, int len);
    // Reference to the OID made of the `len` bytes; null when `bytes` is null or `len` is 0 or
    // below.
    static fwk::dtype::ReferenceValue* makeReferenceValue(unsigned char const* bytes, int len);
    // Reference to `oid` (all of its bytes, a terminating zero included). Never null.
    static fwk::dtype::ReferenceValue* makeReferenceValue(fwk::dtype::OID& oid);
    // Text value of the OID's bytes read as a C string: up to the first zero byte and never past
    // the OID's length (an OID without a zero byte gives all of its bytes). Never null.
    static fwk::dtype::StringValue* makeOidStringValue(fwk::dtype::OID const& oid);
    // Text of a fixed-size text field of a firmware record: up to its first zero byte, at most
    // `size` bytes (fields that fill their array carry no terminator).
    static std::string fieldText(char const* field, int size);

    // Each of the `n` bytes as "%X" (upper-case hex, no leading zero): 0x50 0x05 gives "505".
    // Null or n <= 0 gives "".
    static std::string WwnBuftoString(unsigned char const* bytes, int n);

    // In place: removes every vxk::dtype::Controller whose isITControllerType() is false; other
    // entries stay. A null or empty list is left alone. The objects stay in the repository.
    static void getFilteredITCtrl(std::list<fwk::dtype::RepositoryObject*>* list);
    // In place: removes every vxk::dtype::Controller whose isITControllerType() is true; other
    // entries stay. A null or empty list is left alone.
    static void getFilteredIR2Ctrl(std::list<fwk::dtype::RepositoryObject*>* list);
};

} // namespace computl

#endif // VXK_DTYPE_COMPONENTUTIL_H
