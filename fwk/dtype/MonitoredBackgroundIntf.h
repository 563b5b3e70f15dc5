#ifndef FWK_DTYPE_MONITOREDBACKGROUNDINTF_H
#define FWK_DTYPE_MONITOREDBACKGROUNDINTF_H

// Expiry interface of background objects. Jobs decide their expiry through isExpired(); the
// expiry time here is only stored. Objects are never deleted through this interface (its
// destructor is protected and not virtual).
//
// Threads: one thread at a time.

namespace fwk::dtype {

class MonitoredBackgroundIntf {
public:
    MonitoredBackgroundIntf() : m_ExpirationTime(0) {}
    explicit MonitoredBackgroundIntf(unsigned long long expirationTime)
        : m_ExpirationTime(expirationTime) {}

    unsigned long long getExpirationTime() const { return m_ExpirationTime; }
    void setExpirationTime(unsigned long long expirationTime) { m_ExpirationTime = expirationTime; }

    // Must be overridden: this implementation traces at ERROR and throws env::QelaException
    // code 1 "Virtual function called directly, method must be overridden".
    virtual void expireDueToTimeMet();

protected:
    ~MonitoredBackgroundIntf() = default;
    MonitoredBackgroundIntf(MonitoredBackgroundIntf const&) = default;
    MonitoredBackgroundIntf& operator=(MonitoredBackgroundIntf const&) = default;

    unsigned long long m_ExpirationTime;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_MONITOREDBACKGROUNDINTF_H
