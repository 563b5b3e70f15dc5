// The DOD constant table and the shared header constants: every name follows from its value by the
// rule its row states, the composed class names start with the vendor string, the texts that are
// easy to get wrong hold exactly, and the block size is per thread and per request.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dod = cim::prov::smi13::dod;

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Letters and digits, upper-cased.
std::string ruleA(const std::string& value) {
    std::string name;
    for (char c : value)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return upper(name);
}

// Words cut at non-alphanumerics, at a lower-case letter or digit followed by a capital, and before
// the last capital of a capital run followed by a lower-case letter; joined by "_".
std::string ruleB(const std::string& value) {
    std::vector<std::string> words;
    std::string word;
    auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i < value.size(); ++i) {
        char const c = value[i];
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            // Separators only end a word. The emptiness test keeps a run of them, or one at the
            // start, from adding empty words: _Global Redundancy Set gives three words.
            if (!word.empty())
                words.push_back(word);
            word.clear();
            continue;
        }
        // Inside a run of letters and digits a cut can fall only before a capital. In FDESecurity
        // the S follows the capital E and precedes a small e, so FDE is cut off there. In
        // SuspendCCBGI the first C follows a small d, and the later capitals are followed by a
        // capital or the end, so CCBGI stays whole.
        if (!word.empty() && isUpper(c)) {
            char const before = word.back();
            bool const lowerToUpper = isLower(before) || isDigit(before);
            bool const endOfCapitalRun =
                isUpper(before) && i + 1 < value.size() && isLower(value[i + 1]);
            if (lowerToUpper || endOfCapitalRun) {
                words.push_back(word);
                word.clear();
            }
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(word);
    std::string name;
    for (auto const& w : words)
        name += (name.empty() ? "" : "_") + upper(w);
    return name;
}

TEST(DodConstantTest, RuleHelpersFollowTheStatedExamples) {
    EXPECT_EQ(ruleA("SystemCreationClassName"), "SYSTEMCREATIONCLASSNAME");
    EXPECT_EQ(ruleA("SAS/SATA RAID Controller"), "SASSATARAIDCONTROLLER");
    EXPECT_EQ(ruleB("VersionString"), "VERSION_STRING");
    EXPECT_EQ(ruleB("FDESecurity"), "FDE_SECURITY");
    EXPECT_EQ(ruleB("SuspendCCBGI"), "SUSPEND_CCBGI");
    EXPECT_EQ(ruleB("_Global Redundancy Set"), "GLOBAL_REDUNDANCY_SET");
    EXPECT_EQ(ruleB("N/A"), "N_A");
}

TEST(DodConstantTest, EveryRuledNameFollowsFromItsValue) {
    auto const& table = dod::dodTextTable();
    std::set<std::string> names;
    int ruled = 0;
    for (auto const& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "name twice";
        if (row.rule == dod::DodNameRule::A) {
            EXPECT_EQ(row.name, ruleA(*row.value));
            ++ruled;
        } else if (row.rule == dod::DodNameRule::B) {
            EXPECT_EQ(row.name, ruleB(*row.value));
            ++ruled;
        }
    }
    // 473 texts and 10 composed class names; one pointer constant and 17 integers besides.
    EXPECT_EQ(table.size(), 483u);
    // Of the 483 rows 271 follow rule A or B. The other 212 are checked for a unique name only, so
    // a row that loses its rule shows up in this count.
    EXPECT_EQ(ruled, 271);
    EXPECT_EQ(dod::dodIntegerCount(), 17u);
}

TEST(DodConstantTest, ComposedNamesStartWithTheVendorString) {
    struct Case {
        const std::string& constant;
        const char* suffix;
    };
    // The driver and firmware prefixes put Provider before the colon, so a prefix is not always
    // its class name plus a colon.
    Case const cases[] = {
        {dod::VANTRELZQN_CONCRETESTORAGEEXTENT, "_ConcreteStorageExtent"},
        {dod::VANTRELZQN_CONCRETESTORAGEEXTENT_PREFIX, "_ConcreteStorageExtent:"},
        {dod::VANTRELZQN_FREESTORAGEEXTENT, "_FreeStorageExtent"},
        {dod::VANTRELZQN_FREESTORAGEEXTENT_PREFIX, "_FreeStorageExtent:"},
        {dod::VANTRELZQN_COMPOSITESTORAGEEXTENT, "_CompositeStorageExtent"},
        {dod::VANTRELZQN_COMPOSITESTORAGEEXTENT_PREFIX, "_CompositeStorageExtent:"},
        {dod::VANTRELZQN_DRIVERSOFTWAREIDENTITY, "_DriverSoftwareIdentity"},
        {dod::VANTRELZQN_DRIVERSOFTWAREIDENTITY_PREFIX, "_DriverSoftwareIdentityProvider:"},
        {dod::VANTRELZQN_FIRMWARESOFTWAREIDENTITY, "_FirmwareSoftwareIdentity"},
        {dod::VANTRELZQN_FIRMWARESOFTWAREIDENTITY_PREFIX, "_FirmwareSoftwareIdentityProvider:"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.suffix);
        // Built from env::VENDOR_STRING and not from a literal, so the cases follow a change of
        // the vendor string; the literal check after the loop pins the result itself.
        EXPECT_EQ(c.constant, env::VENDOR_STRING + c.suffix);
    }
    EXPECT_EQ(dod::VANTRELZQN_FREESTORAGEEXTENT, "QVK_FreeStorageExtent");
}

TEST(DodConstantTest, TextsThatAreEasyToGetWrong) {
    EXPECT_EQ(dod::INSTANCEID, dod::INSTANCE_ID);
    EXPECT_EQ(dod::OTHERIDENTIFYINGINFO, dod::OTHER_IDENTIFYING_INFO);
    EXPECT_EQ(dod::ERROR, dod::STR_ERROR);
    // Similar names, different numbers: 3 * 1024 * 1024 * 1024 = 3221225472 here and 3 * 1000 *
    // 1000 * 1000 = 3000000000 for the PD_ constant. One cannot stand in for the other.
    EXPECT_EQ(dod::SPEED_3GBPS, "3221225472");
    EXPECT_EQ(dod::PD_SPEED_3GBPS, "3000000000");
    // The leading blank belongs to the text, here and in the three constants that follow.
    EXPECT_EQ(dod::CURRENT_CAPABILITIES, " Current Capabilities");
    EXPECT_EQ(dod::DRIVE_DEVICEID, " Drive Deviceid");
    EXPECT_EQ(dod::STORAGEVOLUME_DEVICEID, " StorageVolume Deviceid");
    EXPECT_EQ(dod::JOB_CAPABILITIES, " Job Capabilities");
    EXPECT_EQ(dod::LOCAL_REDUNDANCY_SET, "_Local Redundancy Set_");
    EXPECT_EQ(dod::DEVICEDESCRIMINANT, "DeviceDescriminant");
    EXPECT_EQ(dod::PATTIALLY_EXPOSED, "8");
    // Wrapped in std::string so that the texts are compared and not two addresses.
    EXPECT_EQ(std::string(dod::RETURN_METHOD_NOT_SUPPORTED), "1");
    EXPECT_EQ(dod::ELEMENTTYPE_EXTERNALVOLUME, 32768);
    EXPECT_EQ(dod::THOUSAND, 1000);
    // The constant is the method name in lower case, so a name has to be lowered before it is
    // compared with it.
    std::string method = "RequestStateChange";
    for (char& c : method)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(method, dod::REQUEST_STATE_CHANGE);
}

// Equal texts mean that a comparison with one name also matches the others: a result equal to
// RETURN_UNKNOWN is equal to RETURN_USE_OTHER_METHOD as well, and the text alone does not tell the
// two apart.
TEST(DodConstantTest, SharedReturnCodesCarryOneTextForSeveralOutcomes) {
    EXPECT_EQ(dod::RETURN_NOT_SUPPORTED, dod::RETURN_NOTSUPPORTED);
    EXPECT_EQ(dod::RETURN_NOT_SUPPORTED, std::string(dod::RETURN_METHOD_NOT_SUPPORTED));
    for (auto const* text : {&dod::RETURN_UNKNOWN, &dod::RETURN_USE_OTHER_METHOD})
        EXPECT_EQ(*text, dod::RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR);
    for (auto const* text : {&dod::RETURN_MINIMUM_NOT_MET, &dod::RETURN_SIZE_NOT_SUPPORTED,
                             &dod::RETURN_NOT_MEMBER_OF_STORAGEREDUNDANCYSET,
                             &dod::UNSUPPORTED_TARGET_TYPE})
        EXPECT_EQ(*text, dod::RETURN_INVALID_STATE_TRANSITION);
    EXPECT_EQ(dod::NOT_APPLICABLE_TO_TARGET, std::to_string(dod::ERROR_CODE_NOT_IMPLEMENTED));
    EXPECT_EQ(std::string(dod::diagnostics::RETURN_FAILED), dod::RETURN_FAILED);
    EXPECT_EQ(std::string(dod::diagnostics::SELFCHECKDIAG), " self-check diagnostic");
    EXPECT_EQ(std::string(dod::diagnostics::QUORVANHBA), "_QuorvanHBA");
}

// Requests for drives of 512-byte and 4096-byte sectors on two threads keep their own block size.
TEST(DodConstantTest, BlockSizeIsPerThread) {
    EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 0u);
    std::uint32_t seen512 = 0;
    std::uint32_t seen4096 = 0;
    std::thread a([&]() {
        dod::BLOCK_SIZE = 512;
        // The second thread runs while the first still holds 512, and it is joined before the
        // first reads back. A value shared between threads would give 4096 in seen512.
        std::thread b([&]() {
            dod::BLOCK_SIZE = 4096;
            seen4096 = dod::BLOCK_SIZE;
        });
        b.join();
        seen512 = dod::BLOCK_SIZE;
    });
    // The joins put the writes to the captured variables before the reads below, so no lock is
    // needed.
    a.join();
    EXPECT_EQ(seen512, 512u);
    EXPECT_EQ(seen4096, 4096u);
    EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 0u);
}

// A routed request starts with no block size, whatever an earlier request on the same thread left.
TEST(DodConstantTest, BlockSizeIsResetAtTheStartOfARequest) {
    cim::prov::ProviderFacade::setRequestStartHook(&dod::resetBlockSize);
    dod::BLOCK_SIZE = 4096;
    cim::adap::CimObjectPath const path("root/none:QVK_StorageVolume");
    // The look-up for root/none throws, yet the stale 4096 is gone afterwards, so the hook has to
    // run before the dispatcher is searched.
    EXPECT_THROW(cim::prov::ProviderFacade::getDispatcher(path), cim::adap::CimException);
    EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 0u);
    // The hook is held by the class, not by an object, so it is cleared for the tests that follow.
    cim::prov::ProviderFacade::setRequestStartHook(nullptr);
}

// Inside a request the block size is the request's: nested scopes share it, the next request
// starts without one, and a thread's value stored outside any request is neither seen nor changed.
TEST(DodConstantTest, BlockSizeIsTheRequestsOwn) {
    // A separate thread keeps the values stored here away from the main thread, whose block size
    // other tests expect to be 0.
    std::thread worker([]() {
        dod::BLOCK_SIZE = 512;  // outside any request
        {
            cim::prov::kit::RequestScope request;
            EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 0u);
            dod::BLOCK_SIZE = 4096;
            EXPECT_EQ(request.request().blockSize(), 4096u);
            {
                // The inner scope joins the request already open instead of starting one: it sees
                // 4096, and the 520 stored in it is still there after it ends.
                cim::prov::kit::RequestScope inner;
                EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 4096u);
                dod::BLOCK_SIZE = 520;
            }
            EXPECT_EQ(request.request().blockSize(), 520u);
        }
        // With the request over, the thread's own 512 shows again: BLOCK_SIZE reads one of two
        // stores, depending on whether a scope is open.
        EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 512u);
        // A scope opened after the outer one has ended is a new request and sees neither the 520
        // nor the thread's 512.
        cim::prov::kit::RequestScope next;
        EXPECT_EQ(static_cast<std::uint32_t>(dod::BLOCK_SIZE), 0u);
    });
    worker.join();
}

} // namespace
