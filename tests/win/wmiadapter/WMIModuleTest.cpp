// The deliverable veltoint13wmi_32.dll as WMI loads it: its export and import tables, the class
// factory's answers, an adapter's answers that need no provider start-up, unloading, and its COM
// registration in the wine prefix's registry.

#include "standins/win/wmiclient/RecordingInitSink.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wbemidl.h>
#include <wbemprov.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using standins::win::RecordingInitSink;

const CLSID ADAPTER_CLSID = {0x5B0D1E72, 0x94A3, 0x4C6E, {0xB1, 0xF8, 0x2D, 0x7A, 0x60, 0xC3, 0xE9, 0x15}};
const wchar_t* const CLASS_KEY = L"Software\\Classes\\CLSID\\{5B0D1E72-94A3-4C6E-B1F8-2D7A60C3E915}";

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using NoArgumentFn = HRESULT(STDAPICALLTYPE*)();

// An export of `module` as the function type it has.
template <typename Function>
Function entry(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The build's path of the module, as wine sees it (the Linux root is drive Z:).
std::wstring modulePath() {
    std::string const unixPath = QVK_WMI_MODULE;
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

class WMIModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Module = LoadLibraryW(modulePath().c_str());
        ASSERT_NE(nullptr, m_Module) << "error " << GetLastError();
        m_GetClassObject = entry<GetClassObjectFn>(m_Module, "DllGetClassObject");
        m_CanUnloadNow = entry<NoArgumentFn>(m_Module, "DllCanUnloadNow");
        ASSERT_NE(nullptr, m_GetClassObject);
        ASSERT_NE(nullptr, m_CanUnloadNow);
    }
    void TearDown() override {
        if (m_Module != nullptr)
            FreeLibrary(m_Module);
    }

    const BYTE* image() const { return reinterpret_cast<const BYTE*>(m_Module); }
    const IMAGE_DATA_DIRECTORY& directory(int index) const {
        auto const* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image());
        auto const* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image() + dos->e_lfanew);
        return nt->OptionalHeader.DataDirectory[index];
    }
    IWbemServices* newAdapter() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(S_OK, m_GetClassObject(ADAPTER_CLSID, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        IWbemServices* services = nullptr;
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IWbemServices, reinterpret_cast<void**>(&services)));
        factory->Release();
        return services;
    }

    HMODULE m_Module = nullptr;
    GetClassObjectFn m_GetClassObject = nullptr;
    NoArgumentFn m_CanUnloadNow = nullptr;
};

TEST_F(WMIModuleTest, ExportsExactlyTheFourEntriesAtOrdinalsOneToFour) {
    auto const* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        image() + directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    ASSERT_EQ(4u, exports->NumberOfNames);
    EXPECT_EQ(4u, exports->NumberOfFunctions);
    EXPECT_EQ(1u, exports->Base);
    auto const* names = reinterpret_cast<const DWORD*>(image() + exports->AddressOfNames);
    std::vector<std::string> listed;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        listed.emplace_back(reinterpret_cast<const char*>(image() + names[i]));
    EXPECT_EQ((std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                        "DllUnregisterServer"}),
              listed);
    const char* const byOrdinal[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                     "DllUnregisterServer"};
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        SCOPED_TRACE(byOrdinal[ordinal - 1]);
        FARPROC const entry = GetProcAddress(m_Module, MAKEINTRESOURCEA(ordinal));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(entry, GetProcAddress(m_Module, byOrdinal[ordinal - 1]));
    }
}

TEST_F(WMIModuleTest, ImportsSystemLibrariesOnly) {
    std::set<std::string> const system = {"advapi32.dll", "authz.dll", "kernel32.dll", "msvcrt.dll",
                                          "ole32.dll", "oleaut32.dll", "user32.dll", "ws2_32.dll",
                                          "shell32.dll", "shlwapi.dll", "secur32.dll", "iphlpapi.dll"};
    auto const* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        image() + directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    int count = 0;
    for (; import->Name != 0; ++import, ++count) {
        std::string name = reinterpret_cast<const char*>(image() + import->Name);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool const apiSet = name.rfind("api-ms-win-", 0) == 0;
        EXPECT_TRUE(apiSet || system.count(name) != 0) << name;
    }
    EXPECT_GT(count, 0);
}

TEST_F(WMIModuleTest, AnswersWhatNeedsNoStartUp) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_FAIL, m_GetClassObject(IID_IWbemServices, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(S_OK, m_CanUnloadNow());

    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, m_GetClassObject(ADAPTER_CLSID, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(factory, IID_IWbemServices, &object));
    factory->Release();

    IWbemServices* adapter = newAdapter();
    ASSERT_NE(nullptr, adapter);
    EXPECT_EQ(S_FALSE, m_CanUnloadNow());
    BSTR const language = SysAllocString(L"WQL");
    BSTR const query = SysAllocString(L"select * from QVK_NameSpace");
    IEnumWbemClassObject* result = nullptr;
    EXPECT_EQ(static_cast<HRESULT>(0x8004100C), adapter->ExecQuery(language, query, 0, nullptr, &result));
    SysFreeString(language);
    SysFreeString(query);

    IWbemProviderInit* init = nullptr;
    ASSERT_EQ(S_OK, adapter->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init)));
    RecordingInitSink* sink = RecordingInitSink::create();
    EXPECT_EQ(static_cast<HRESULT>(0x8004100E),
              init->Initialize(nullptr, 0, nullptr, nullptr, nullptr, nullptr, sink));
    EXPECT_EQ(std::vector<LONG>{static_cast<LONG>(0x8004100E)}, sink->statuses());
    sink->Release();
    init->Release();
    EXPECT_EQ(0u, adapter->Release());
    EXPECT_EQ(S_OK, m_CanUnloadNow());
}

TEST_F(WMIModuleTest, RegistersItsComClassWithItsOwnPath) {
    auto const registerServer = entry<NoArgumentFn>(m_Module, "DllRegisterServer");
    auto const unregisterServer = entry<NoArgumentFn>(m_Module, "DllUnregisterServer");
    wchar_t expected[MAX_PATH] = {};
    GetModuleFileNameW(m_Module, expected, MAX_PATH);
    auto read = [](const std::wstring& key, const wchar_t* value) {
        wchar_t buffer[600] = {};
        DWORD size = sizeof(buffer);
        LONG const status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_SZ, nullptr,
                                         buffer, &size);
        return status == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring(L"<missing>");
    };
    std::wstring const inproc = std::wstring(CLASS_KEY) + L"\\InprocServer32";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first registration" : "registered again");
        ASSERT_EQ(S_OK, registerServer());
        EXPECT_EQ(L"Morvath Storage Provider", read(CLASS_KEY, nullptr));
        EXPECT_EQ(std::wstring(expected), read(inproc, nullptr));
        EXPECT_EQ(L"Both", read(inproc, L"ThreadingModel"));
    }
    EXPECT_EQ(S_OK, unregisterServer());
    EXPECT_EQ(L"<missing>", read(CLASS_KEY, nullptr));
    EXPECT_EQ(E_FAIL, unregisterServer());
}

} // namespace
