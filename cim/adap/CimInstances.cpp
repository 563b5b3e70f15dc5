/*
 * Both collections' front() share one template body, which checks for emptiness inside cimBoundary
 * and lends out the first element.
 */
#include "cim/adap/CimInstances.h"

#include "cim/adap/CimCatch.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"

namespace cim::adap {

template <typename Element>
Element* OwningCollection<Element>::frontIn(const char* context) const {
    return cimBoundary(QVK_CALL_SITE(context), CimExceptionStep::CONVERT, [&]() {
        // Only a missing slot fails here; a null first slot passes and yields null.
        QVK_VERIFY(!m_Elements.empty(), context, "Instance list is empty");
        return m_Elements.front().get();
    });
}

// The header declares both instantiations extern, so other units link to these.
template class OwningCollection<CimInstance>;
template class OwningCollection<CimObjectPath>;

CimInstance* CimInstances::front() const { return frontIn("front"); }

CimObjectPath* CimInstanceNames::front() const {
    env::FunctionLogger fl("CimInstanceNames::front");
    return frontIn(fl.name());
}

} // namespace cim::adap
