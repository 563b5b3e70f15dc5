#include "vxk/dtype/ComponentUtil.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/Controller.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace computl {

using fwk::dtype::OID;
using fwk::dtype::ReferenceValue;
using fwk::dtype::RepositoryObject;
using fwk::dtype::StringValue;

namespace {

// An OID of `text` and one zero byte.
OID textOid(std::string const& text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return OID(bytes.data(), static_cast<int>(bytes.size()));
}

// Removes from `list` the controllers for which `removeIt(controller)` holds; traces each entry.
template <typename Pred>
void filterControllers(char const* context, std::list<RepositoryObject*>* list, char const* removedText,
                       Pred removeIt) {
    if (list == nullptr || list->empty())
        return;
    for (auto it = list->begin(); it != list->end();) {
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(*it);
        if (controller != nullptr && removeIt(*controller)) {
            env::Trace::traceDebugFormat("%s - %s", context, removedText);
            it = list->erase(it);
        } else {
            env::Trace::traceDebugFormat("%s - keeping %s", context,
                                         *it == nullptr ? "null entry" : (*it)->getOID().toStr(false).c_str());
            ++it;
        }
    }
}

} // namespace

OID Util::makeOid(char const* prefix, char const* name) {
    env::QelaException::verify(name != nullptr, "Util::makeOid", "name is NULL", __LINE__, __FILE__);
    std::string text = prefix != nullptr ? prefix : "";
    text += name;
    return textOid(text);
}

OID Util::makeOid(OID base, char const* name) {
    std::string const baseText = makeOidBuf(base);
    return makeOid(baseText.c_str(), name);
}

OID Util::makeOid(unsigned char const* a, int lenA, unsigned char const* b, int lenB) {
    static char const* const CONTEXT = "Util::makeOid";
    env::QelaException::verify(lenA >= 0 && lenB >= 0, CONTEXT, "negative length", __LINE__, __FILE__);
    env::QelaException::verify(b != nullptr || lenB == 0, CONTEXT, "name bytes are NULL", __LINE__, __FILE__);
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(lenA) + static_cast<size_t>(lenB) + 1);
    if (a != nullptr)
        bytes.insert(bytes.end(), a, a + lenA);
    if (lenB > 0)
        bytes.insert(bytes.end(), b, b + lenB);
    bytes.push_back(0);
    return OID(bytes.data(), static_cast<int>(bytes.size()));
}

std::string Util::makeOidBuf(OID oid) {
    static char const* const CONTEXT = "Util::makeOidBuf";
    int const len = oid.getDataLen();
    // The work buffer holds at most 255 text bytes and a zero; a base without any byte has no
    // last byte to drop. Both would read or write outside the buffer: refuse them.
    if (len <= 0 || len > OID_WORK_BUFFER_SIZE) {
        env::Trace::traceErrorFormat("%s - OID base of length %d refused: 1 to %d bytes allowed", CONTEXT,
                                     len, OID_WORK_BUFFER_SIZE);
        throw env::QelaException(CONTEXT, 1, "OID base length out of range", std::to_string(len), __LINE__,
                                 __FILE__);
    }
    char buffer[OID_WORK_BUFFER_SIZE] = {};
    std::memcpy(buffer, oid.getData(), static_cast<size_t>(len - 1));
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

StringValue* Util::makeStringValue(char const* text) {
    static char const* const CONTEXT = "Util::makeStringValue";
    std::string copy;
    if (text != nullptr) {
        env::Trace::traceVerboseFormat("%s - dataPtr not null, composing new string", CONTEXT);
        copy = text;
    } else {
        env::Trace::traceVerboseFormat("%s - dataPtr null, composing empty string", CONTEXT);
    }
    env::Trace::traceVerboseFormat("%s - creating StringValue type", CONTEXT);
    return new StringValue(&copy[0], static_cast<int>(copy.size()) + 1);
}

StringValue* Util::makeStringValue(unsigned char const* bytes, int len) {
    if (bytes == nullptr || len <= 0)
        return nullptr;
    // One zero byte more than the value, so that readers of the buffer as text stop inside it.
    std::vector<unsigned char> buffer(static_cast<size_t>(len) + 1, 0);
    std::memcpy(buffer.data(), bytes, static_cast<size_t>(len));
    return new StringValue(buffer.data(), len);
}

ReferenceValue* Util::makeReferenceValue(unsigned char const* bytes, int len) {
    if (bytes == nullptr || len <= 0)
        return nullptr;
    std::vector<unsigned char> buffer(static_cast<size_t>(len) + 1, 0);
    std::memcpy(buffer.data(), bytes, static_cast<size_t>(len));
    return new ReferenceValue(buffer.data(), len);
}

ReferenceValue* Util::makeReferenceValue(OID& oid) { return new ReferenceValue(oid); }

StringValue* Util::makeOidStringValue(OID const& oid) {
    unsigned char const* data = oid.getData();
    int const len = oid.getDataLen();
    std::string text;
    if (data != nullptr && len > 0)
        text.assign(reinterpret_cast<char const*>(data), ::strnlen(reinterpret_cast<char const*>(data), len));
    return makeStringValue(text.c_str());
}

std::string Util::fieldText(char const* field, int size) {
    if (field == nullptr || size <= 0)
        return std::string();
    return std::string(field, ::strnlen(field, static_cast<size_t>(size)));
}

std::string Util::WwnBuftoString(unsigned char const* bytes, int n) {
    std::string text;
    if (bytes == nullptr)
        return text;
    char digits[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%X", bytes[i]);
        text += digits;
    }
    return text;
}

void Util::getFilteredITCtrl(std::list<RepositoryObject*>* list) {
    env::FunctionLogger fl("Util::getFilteredITCtrl");
    filterControllers(fl.name(), list, "removing non-IT controller",
                      [](vxk::dtype::Controller& c) { return !c.isITControllerType(); });
}

void Util::getFilteredIR2Ctrl(std::list<RepositoryObject*>* list) {
    env::FunctionLogger fl("Util::getFilteredIR2Ctrl");
    filterControllers(fl.name(), list, "Not found IT ",
                      [](vxk::dtype::Controller& c) { return c.isITControllerType(); });
}

} // namespace computl
