#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_BATTERYLEARNJOBPROVIDER_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_BATTERYLEARNJOBPROVIDER_H

// The learn cycle of every controller battery as a concrete job: one instance per battery, keyed
// by its controller's SAS address, "_" and "BatteryLearn", its state, schedule and outcome read
// from the battery's learn properties. RequestStateChange starts a learn cycle (2) or switches the
// automatic learn mode (32768 disabled, 32769 warning only, 32770 scheduled); ModifyInstance of
// DelayStart moves the next scheduled cycle. Accepted changes are stored on the battery object in
// one repository transaction. Battery learn jobs send no lifecycle indications and cannot be
// created or deleted by clients. The learn properties are the battery's as its refresh reads them
// from the card: instances are the kit's rows over a snapshot the refresh completes once the read
// hold is released (readCard).
//
// Threads: no state; requests copy under the template's repository read hold and refresh the
// battery after it; the changes run without it and take the update delivery's lock for their
// transaction.

#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"

namespace vxk::dtype {
class BBU;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::jobcontrol {

class BatteryLearnJobProvider : public JobProvider {
public:
    // Learn modes of the battery and the requested states that select them.
    static constexpr long long LEARN_AUTO = 0;
    static constexpr long long LEARN_DISABLED = 1;
    static constexpr long long LEARN_WARN = 2;
    static constexpr unsigned long long START = 2;
    static constexpr unsigned long long MANUAL = 32768;
    static constexpr unsigned long long WARNONLY = 32769;
    static constexpr unsigned long long AUTOMATIC = 32770;
    // The controller keeps the learn delay in one byte.
    static constexpr unsigned long long MAX_DELAY_START = 255;

    explicit BatteryLearnJobProvider(cim::prov::ProviderFacade* dispatcher);
    ~BatteryLearnJobProvider() override;

    // "GetError": "1"; "RequestStateChange": the learn cycle change; others "1"; no battery "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;
    // DelayStart only, in automatic mode without a running cycle; a value above 255 or not a
    // number is refused with CIM status 4 (invalid parameter). Null when nothing was changed.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;

    // The learn cycle change on `battery`: "5" missing, null or unknown state (read by its leading
    // digits, cut to 32 bits), "4099" a timeout of a second or more (tested once the state is
    // read), "6" while a cycle runs, "0" accepted, "2" refused by the controller. A value it cannot
    // read as one text fails as a cim::adap::CimException of the reader's code and message.
    using JobProvider::requestStateChange;
    cim::adap::CimValue requestStateChange(vxk::dtype::BBU& battery, const cim::adap::CimPropertyMap& inArgs);

protected:
    // Without a path: the batteries whose controller reports a battery present. With one: the
    // first battery of the controller whose SAS address precedes the first "_" of "InstanceID".
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    JobView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The battery's controller's SAS address; the learn values come from the refresh (readCard).
    JobView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    void readCard(JobView& view) override;

private:
    // The steps of requestStateChange, its failures let through; `step` names them in traces.
    cim::adap::CimValue changeLearnState(vxk::dtype::BBU& battery, const cim::adap::CimPropertyMap& inArgs,
                                         const char* step);
};

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_BATTERYLEARNJOBPROVIDER_H
