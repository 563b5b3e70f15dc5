// The product's storage provider lookup (WmiProviderQuery.cpp, not the stand-in of the other
// cache update tests) on wine's own WMI: the namespace ROOT\Microsoft\Windows\Storage connects and
// takes the proxy security, and lists no MSFT_StorageProvider, so the lookup polls until its limit
// or a stop. Each case runs in a process of its own (the stop signal is never cleared).
#define _WIN32_DCOM
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/ServiceWorker.h"
#include "cacheupdate/TraceLog.h"
#include "tests/win/cacheupdate/TanderTestSupport.h"

// The product's conversion of WMI's strings (WmiProviderQuery.cpp).
std::string getStringFromBSTR(BSTR text);

using namespace tandertest;

namespace {

class ProductLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareVantrel();
        vantrelProviderName.clear();
        gDebugOn = true;
    }
    void TearDown() override { gDebugOn = false; }
};

TEST_F(ProductLookupTest, TheStorageNamespaceConnectsAndListsNoProviderInEveryPass)
{
    ASSERT_EQ(OpenStorageProviderQuery(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<StorageProviderRow> rows;
        EXPECT_EQ(QueryStorageProviders(rows), 0);
        EXPECT_TRUE(rows.empty());
    }
    CloseStorageProviderQuery();
    // COM was left as found: the thread may now enter another apartment.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
    std::string const trace = readText(TRACE_LOG_PATH);
    EXPECT_TRUE(contains(trace, " : Connected to ROOT\\Microsoft\\Windows\\Storage WMI namespace\n")) << trace;
    EXPECT_FALSE(contains(trace, "Could not")) << trace;
    EXPECT_FALSE(contains(trace, "failed")) << trace;
    EXPECT_EQ(StorageProviderLookupLimitSeconds(), 120);
}

// The whole lookup: it polls wine's empty namespace until the stop, then ends as having run to its
// end, with no provider named and COM uninitialised.
TEST_F(ProductLookupTest, TheLookupPollsTheEmptyNamespaceUntilAStopEndsIt)
{
    ServiceWorker* worker = new ServiceWorker();  // lives until the process ends, as the service's does
    gDebugOn = true;                              // the worker's configuration reader reset it
    std::atomic<int> result{-1};
    std::atomic<bool> comLeft{false};
    std::thread lookup([&] {
        result = LocateVANTRELStorageProvider();
        comLeft = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK;
        if (comLeft)
            CoUninitialize();
    });
    // Bounded wait for the first pass (the connection is traced before it).
    for (int i = 0; i < 1200 && !contains(readText(TRACE_LOG_PATH), "WMI namespace\n"); ++i)
        Sleep(50);
    EXPECT_TRUE(contains(readText(TRACE_LOG_PATH), " : LocateVANTRELStorageProvider.\n"));
    worker->SignalCleanUp();
    lookup.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vantrelProviderName, "");
    EXPECT_TRUE(comLeft);
}

TEST(ProductStringTest, WmiStringsBecomeTextOfTheSystemCodePage)
{
    struct Row {
        char const* name;
        wchar_t const* text;  // null: a null string
        std::string expected;
    } const rows[] = {
        {"null string", nullptr, ""},
        {"empty", L"", ""},
        {"plain", L"Vantrel Logic", "Vantrel Logic"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        BSTR const text = row.text != nullptr ? SysAllocString(row.text) : nullptr;
        EXPECT_EQ(getStringFromBSTR(text), row.expected);
        SysFreeString(text);
    }
}

}  // namespace
