#ifndef CIM_PROV_SMI13_DOD_BASE_REQUESTDETAILS_H
#define CIM_PROV_SMI13_DOD_BASE_REQUESTDETAILS_H

// Details made up for one request: a provider whose instances no stored object stands for (a
// partition, a pool or a setting of a controller) builds one details object per instance into the
// list its getMappedObjectList returns. The objects are never handed to the repository; they
// belong to that list, and the provider's do_cleanup frees them when the request ends
// (freeRequestDetails). While the list is still being built, a failure frees what was built
// (RequestDetailsGuard), so that nothing is left behind when getMappedObjectList throws.
//
// Threads: a list and its details belong to the one thread that handles the request.

#include "cim/prov/InstanceProvider.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/RepositoryQueryIntf.h"

namespace cim::prov::smi13::dod::base {

// Deletes every object of `list` (all of them details of the request) and leaves null in their
// places; a null list is left alone.
inline void freeRequestDetails(fwk::rep::RepositoryObjectList* list) {
    if (list == nullptr)
        return;
    for (fwk::dtype::RepositoryObject*& object : *list) {
        delete object;
        object = nullptr;
    }
}

// Frees the details of `list` through `provider`'s do_cleanup when it goes out of scope, unless
// release() ran first (the list is then handed on whole). Both are borrowed.
class RequestDetailsGuard {
public:
    RequestDetailsGuard(cim::prov::InstanceProvider& provider, fwk::rep::RepositoryObjectList* list)
        : m_Provider(provider), m_List(list) {}
    ~RequestDetailsGuard() {
        if (m_List != nullptr)
            m_Provider.do_cleanup(m_List);
    }
    RequestDetailsGuard(const RequestDetailsGuard&) = delete;
    RequestDetailsGuard& operator=(const RequestDetailsGuard&) = delete;

    void release() { m_List = nullptr; }

private:
    cim::prov::InstanceProvider& m_Provider;
    fwk::rep::RepositoryObjectList* m_List;
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_REQUESTDETAILS_H
