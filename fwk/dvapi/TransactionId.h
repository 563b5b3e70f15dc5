#ifndef FWK_DVAPI_TRANSACTIONID_H
#define FWK_DVAPI_TRANSACTIONID_H

// The number of one update transaction. Default construction draws the next number from a
// process-wide counter (the first is 1); construction from a number leaves the counter alone.
//
// Threads: a value. Drawing numbers is one atomic increment, so concurrent default
// constructions never share a number.

#include <atomic>
#include <string>

namespace fwk::dvapi {

class TransactionId {
public:
    // A new number: the counter's incremented value.
    TransactionId();
    // The given number; the counter is untouched.
    explicit TransactionId(int id);
    TransactionId(TransactionId const& other) = default;
    TransactionId& operator=(TransactionId const& other) = default;
    virtual ~TransactionId() = default;

    int getId() const { return m_Id; }
    // Signed comparison of the numbers.
    bool operator<(TransactionId const& rhs) const { return m_Id < rhs.m_Id; }
    // The number in decimal, its 32-bit pattern read as unsigned (-3 gives 4294967293).
    virtual std::string toStr() const;

private:
    int m_Id;
    static std::atomic<int> m_LastTransaction;
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_TRANSACTIONID_H
