#ifndef FUZZ_ENV_FUZZINPUT_H
#define FUZZ_ENV_FUZZINPUT_H

// Splits a fuzz input into fixed-size records.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzenv {

// Copies the next bytes of the input into `record` (zero where the input ends).
template <class Record>
void take(Record& record, uint8_t const*& data, size_t& size) {
    std::memset(&record, 0, sizeof record);
    size_t const n = size < sizeof record ? size : sizeof record;
    std::memcpy(&record, data, n);
    data += n;
    size -= n;
}

} // namespace fuzzenv

#endif // FUZZ_ENV_FUZZINPUT_H
