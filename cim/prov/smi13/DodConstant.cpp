#include "cim/prov/smi13/DodConstant.h"

// The vendor string must be built before the composed class names below: it is an inline variable
// defined above them in this source, which orders its initialisation first.
#include "env/Constants.h"

#include "cim/prov/Request.h"
#include "env/Lasting.h"

namespace cim::prov::smi13::dod {

#define DOD_TEXT(name, value, rule) const std::string& name = env::lastingText(value);
#define DOD_POINTER(name, value) extern const char* const name = value;
#define DOD_COMPOSED(name, suffix) const std::string& name = env::lasting(std::string(env::VENDOR_STRING) + suffix);
#define DOD_INT(name, value) extern const std::int32_t name = value;
#include "cim/prov/smi13/DodConstantTable.inc"
#undef DOD_TEXT
#undef DOD_POINTER
#undef DOD_COMPOSED
#undef DOD_INT

namespace {

std::uint32_t& blockSizeOfThisThread() {
    thread_local std::uint32_t value = 0;
    return value;
}

} // namespace

PerThreadBlockSize& PerThreadBlockSize::operator=(std::uint32_t value) {
    if (cim::prov::kit::Request::inScope())
        cim::prov::kit::Request::current().setBlockSize(value);
    else
        blockSizeOfThisThread() = value;
    return *this;
}

PerThreadBlockSize::operator std::uint32_t() const {
    return cim::prov::kit::Request::inScope() ? cim::prov::kit::Request::current().blockSize() : blockSizeOfThisThread();
}

PerThreadBlockSize BLOCK_SIZE;

void resetBlockSize() {
    BLOCK_SIZE = 0;
}

const std::vector<DodTextRow>& dodTextTable() {
    static const std::vector<DodTextRow>& table = env::lasting(std::vector<DodTextRow>{
#define DOD_TEXT(name, value, rule) {#name, &name, DodNameRule::rule},
#define DOD_POINTER(name, value)
#define DOD_COMPOSED(name, suffix) {#name, &name, DodNameRule::NONE},
#define DOD_INT(name, value)
#define DOD_RULE_A A
#define DOD_RULE_B B
#define DOD_RULE_NONE NONE
#include "cim/prov/smi13/DodConstantTable.inc"
#undef DOD_TEXT
#undef DOD_POINTER
#undef DOD_COMPOSED
#undef DOD_INT
#undef DOD_RULE_A
#undef DOD_RULE_B
#undef DOD_RULE_NONE
    });
    return table;
}

std::size_t dodIntegerCount() {
    std::size_t count = 0;
#define DOD_TEXT(name, value, rule)
#define DOD_POINTER(name, value)
#define DOD_COMPOSED(name, suffix)
#define DOD_INT(name, value) ++count;
#include "cim/prov/smi13/DodConstantTable.inc"
#undef DOD_TEXT
#undef DOD_POINTER
#undef DOD_COMPOSED
#undef DOD_INT
    return count;
}

} // namespace cim::prov::smi13::dod
