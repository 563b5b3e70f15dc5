#ifndef TESTS_CIM_SERVERINFRONT_H
#define TESTS_CIM_SERVERINFRONT_H

// A CIM server interface a test puts in front of the installed one (the CIM host's, through the
// binding): installed for its lifetime, it passes every call on and counts them, and may answer an
// enumeration in the server's place. The server behind it is installed again when it goes.
//
// Threads: the count is atomic; the enumeration hook is called on the caller's thread.

#include "cim/adap/CimomFacade.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace cimtest {

class ServerInFront final : public cim::adap::CimomFacade {
public:
    // Answers an enumeration in the server's place, or null to pass it on.
    using Enumeration = std::function<std::unique_ptr<cim::adap::CimInstances>(const cim::adap::CimObjectPath&)>;

    explicit ServerInFront(Enumeration enumeration = {})
        : m_Behind(cim::adap::CimomFacade::getCimom()), m_Enumeration(std::move(enumeration)) {
        cim::adap::CimomFacade::setCimom(this);
    }
    ~ServerInFront() { cim::adap::CimomFacade::setCimom(m_Behind); }

    // The calls so far, of every kind (the answered enumerations included).
    std::size_t asked() const { return m_Asked.load(); }

    void* getClass(cim::adap::CimObjectPath& path) override {
        ++m_Asked;
        return m_Behind != nullptr ? m_Behind->getClass(path) : nullptr;
    }
    void* getCurrentUser() override {
        ++m_Asked;
        return m_Behind != nullptr ? m_Behind->getCurrentUser() : nullptr;
    }
    bool isSubClass(cim::adap::CimObjectPath& path, std::string className) override {
        ++m_Asked;
        return m_Behind != nullptr && m_Behind->isSubClass(path, std::move(className));
    }
    void deliverIndication(cim::adap::CimObjectPath& path, cim::adap::CimInstance& indication) override {
        ++m_Asked;
        if (m_Behind != nullptr)
            m_Behind->deliverIndication(path, indication);
    }
    std::unique_ptr<cim::adap::CimInstanceNames> cimomInstanceNames(const cim::adap::CimObjectPath& path) override {
        ++m_Asked;
        return m_Behind != nullptr ? m_Behind->cimomInstanceNames(path)
                                   : std::make_unique<cim::adap::CimInstanceNames>();
    }
    std::unique_ptr<cim::adap::CimInstances> cimomEnumInstances(const cim::adap::CimObjectPath& path) override {
        ++m_Asked;
        if (m_Enumeration)
            if (std::unique_ptr<cim::adap::CimInstances> answered = m_Enumeration(path))
                return answered;
        return m_Behind != nullptr ? m_Behind->cimomEnumInstances(path) : std::make_unique<cim::adap::CimInstances>();
    }
    std::unique_ptr<cim::adap::CimInstance> cimomGetInstance(const cim::adap::CimObjectPath& path) override {
        ++m_Asked;
        return m_Behind != nullptr ? m_Behind->cimomGetInstance(path) : nullptr;
    }

private:
    cim::adap::CimomFacade* m_Behind;
    Enumeration m_Enumeration;
    std::atomic<std::size_t> m_Asked{0};
};

} // namespace cimtest

#endif // TESTS_CIM_SERVERINFRONT_H
