#ifndef TESTS_CIM_NETANSWERS_H
#define TESTS_CIM_NETANSWERS_H

// The answers the net of declared arguments and properties gives in place of a class's own (a
// method, creation or modification whose steps tried to change the card with arguments that do not
// fit the class's declaration: the change was held back and the declaration answered), counted as
// the dispatcher gives them (ProviderFacade::setNetObserverForTesting) while an object of this
// class lives, from any thread, per class and request.
//
// Usage:   cimtest::CountedNetAnswers const net;   ...request...   EXPECT_EQ(0, net.count()) << net.text();
//
// Threads: one object at a time; the count itself is safe for concurrent requests.

#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"

#include <map>
#include <mutex>
#include <string>

namespace cimtest {

class CountedNetAnswers {
public:
    CountedNetAnswers() {
        {
            std::lock_guard<std::mutex> const lock(mutex());
            answers().clear();
        }
        cim::prov::ProviderFacade::setNetObserverForTesting(&count);
    }
    ~CountedNetAnswers() { cim::prov::ProviderFacade::setNetObserverForTesting(nullptr); }
    CountedNetAnswers(CountedNetAnswers const&) = delete;
    CountedNetAnswers& operator=(CountedNetAnswers const&) = delete;

    // The net's answers so far, of every class and request.
    int count() const {
        std::lock_guard<std::mutex> const lock(mutex());
        int all = 0;
        for (auto const& entry : answers())
            all += entry.second;
        return all;
    }
    // The net's answers so far per "<class> <request>", both in lower case (the request is the
    // method's name, or "createinstance" / "modifyinstance").
    std::map<std::string, int> byRequest() const {
        std::lock_guard<std::mutex> const lock(mutex());
        return answers();
    }
    // "<class> <request> (<answers>)" of each, joined by ", ", for a failure's message.
    std::string text() const {
        std::string out;
        for (auto const& entry : byRequest())
            out += (out.empty() ? "" : ", ") + entry.first + " (" + std::to_string(entry.second) + ")";
        return out;
    }

private:
    static void count(const std::string& className, const std::string& request) {
        std::lock_guard<std::mutex> const lock(mutex());
        ++answers()[cim::adap::toLowerAscii(className) + " " + cim::adap::toLowerAscii(request)];
    }
    static std::mutex& mutex() {
        static std::mutex* const m = new std::mutex;
        return *m;
    }
    static std::map<std::string, int>& answers() {
        static auto* const a = new std::map<std::string, int>;
        return *a;
    }
};

} // namespace cimtest

#endif // TESTS_CIM_NETANSWERS_H
