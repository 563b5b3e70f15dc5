#ifndef CIM_PROV_METHODSERVICE_H
#define CIM_PROV_METHODSERVICE_H

// A service class of the provider kit: its instances are rows (the row provider `Base`, a
// RowProvider or one of its subclasses) and its methods run in a MethodFrame over the target
// snapshots `Target` of the stored objects its paths name. The class P writes, top to bottom:
// its rows and its frame's method rows (static data of its source), target() (the snapshot a
// method needs, copied under the frame's read hold) and the handlers the rows name, each taking
// a `Call`. executeMethod runs the frame; a class that looks at something before the frame does
// (a switch read on every call) overrides it and runs MethodService::executeMethod afterwards.
//
// Threads and locks: those of the row provider and of MethodFrame::run (ProviderKit.h); the
// service keeps no state but the borrowed frame.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/RepositoryObject.h"

#include <string>
#include <utility>

namespace cim::prov::kit {

template <typename Base, typename P, typename Target>
class MethodService : public Base {
public:
    using Call = MethodCall<Target>;
    using Frame = MethodFrame<P, Target>;

    // `frame` (static data of P's source) is borrowed for the provider's life; the other
    // arguments are the row provider's.
    template <typename... BaseArgs>
    explicit MethodService(const Frame& frame, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), m_Frame(frame) {}

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override {
        return m_Frame.run(static_cast<P&>(*this), path, methodName, inArgs, outArgs);
    }
    Rows<MethodSignature> methodSignatures() const override { return m_Frame.signatures(); }

    // What a method needs of the stored object `object` (the first the path names), copied
    // under the frame's read hold; throws env::QelaException when the object cannot be a target.
    virtual Target target(fwk::dtype::RepositoryObject* object, Request& request) = 0;

private:
    const Frame& m_Frame;
};

} // namespace cim::prov::kit

#endif // CIM_PROV_METHODSERVICE_H
