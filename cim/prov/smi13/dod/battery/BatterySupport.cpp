/*
 * Gives the battery providers their repository queries, checked casts and key number parsing. Each
 * look-up keeps a StoredValuesOnly object alive while its query runs and passes the answer through
 * ownedList.
 */
#include "cim/prov/smi13/dod/battery/BatterySupport.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/InternalController.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace cim::prov::smi13::dod::battery {

using base::ownedList;

ObjectList storedBatteries() {
    // Must be a named local: a temporary would be destroyed at the end of this statement, before
    // the query starts.
    fwk::rep::Repository::StoredValuesOnly const noCardReads;
    return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::BBU)));
}

ObjectList storedBatteriesWithSerial(long long serial) {
    fwk::rep::Repository::StoredValuesOnly const noCardReads;
    fwk::dtype::IntegralValue const wanted(serial);
    return ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, bbuattr::SERIAL_NO,
                                                                      typeid(vxk::dtype::BBU)));
}

ObjectList storedBatteriesOf(fwk::dtype::TopLevelSystem* system) {
    fwk::rep::Repository::StoredValuesOnly const noCardReads;
    return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::BBU)));
}

vxk::dtype::BBU* asBattery(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    // A dynamic_cast of a null pointer gives null, so the one check below covers both a missing
    // object and one of another class.
    auto* battery = dynamic_cast<vxk::dtype::BBU*>(object);
    QVK_VERIFY(battery != nullptr, context, message);
    return battery;
}

std::string sasAddressOf(vxk::dtype::InternalController& system) {
    return vxk::dtype::InternalController::getControllerSasAddress(system.getControllerId());
}

std::optional<long long> leadingNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    std::size_t digits = at;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    // Refuses "", "abc" and a lone "-". strtoll would return 0 for these, which could not be told
    // from a real 0.
    if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits])))
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    // Parsing starts at the sign and stops at the first non-digit, so " -12_x" gives -12.
    long long const value = std::strtoll(text.c_str() + at, nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return value;
}

} // namespace cim::prov::smi13::dod::battery
