// The product's side of the storage provider lookup: WMI in the namespace
// ROOT\Microsoft\Windows\Storage, on the calling thread in the multithreaded apartment.
#define _WIN32_DCOM
#include <objbase.h>
#include <wbemidl.h>

#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/TraceLog.h"

// OLE string -> ANSI text in the system code page; empty for a null string.
std::string getStringFromBSTR(BSTR text);

namespace {

// Both are set after a successful OpenStorageProviderQuery and null again after
// CloseStorageProviderQuery. QueryStorageProviders uses g_services unchecked, so it may run only
// in between.
IWbemLocator* g_locator = nullptr;   // worker thread only, between Open and Close
IWbemServices* g_services = nullptr;

constexpr int LOOKUP_LIMIT_SECONDS = 120;

// Gives an empty string when the property cannot be read or is not a string, for example when it
// is null. The text is converted before VariantClear, which frees the BSTR.
std::string wmiReadString(IWbemClassObject* object, wchar_t const* property)
{
    VARIANT value;
    VariantInit(&value);
    std::string text;
    if (SUCCEEDED(object->Get(property, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR)
        text = getStringFromBSTR(value.bstrVal);
    VariantClear(&value);
    return text;
}

}  // namespace

std::string getStringFromBSTR(BSTR text)
{
    TraceLog("getStringFromBSTR.\n");
    if (text == nullptr)
        return std::string();
    // The length -1 makes the count include the closing NUL: "ABC" in a single-byte code page
    // gives 4, and the resize below cuts the result to 3 characters.
    int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        TraceLog("WideCharToMultiByte failed (%d)\n", static_cast<int>(GetLastError()));
        return std::string();
    }
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], length, nullptr, nullptr) == 0) {
        TraceLog("WideCharToMultiByte failed (%d)\n", static_cast<int>(GetLastError()));
        return std::string();
    }
    result.resize(static_cast<size_t>(length - 1));
    TraceLog("getStringFromBSTR leaving \n");
    return result;
}

// On failure each step undoes what the steps before it did, so after a non-zero return
// CloseStorageProviderQuery must not be called: it would call CoUninitialize once too often.
int OpenStorageProviderQuery()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        TraceLog("Failed to initialize COM library : %x .\n", static_cast<unsigned>(hr));
        return 1;
    }
    hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                          reinterpret_cast<void**>(&g_locator));
    if (FAILED(hr)) {
        TraceLog("Failed to create IWbemLocator object: %x.\n", static_cast<unsigned>(hr));
        g_locator = nullptr;
        CoUninitialize();
        return 1;
    }
    BSTR ns = SysAllocString(L"ROOT\\Microsoft\\Windows\\Storage");
    hr = g_locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &g_services);
    SysFreeString(ns);
    if (FAILED(hr)) {
        TraceLog("Could not connect : %x \n", static_cast<unsigned>(hr));
        g_services = nullptr;
        g_locator->Release();
        g_locator = nullptr;
        CoUninitialize();
        return 1;
    }
    TraceLog("Connected to ROOT\\Microsoft\\Windows\\Storage WMI namespace\n");
    // Sets the security used for calls through g_services: WMI may act under the caller's identity
    // while serving them, which the query relies on.
    hr = CoSetProxyBlanket(g_services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                           RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) {
        TraceLog("Could not set proxy blanket: %x.\n", static_cast<unsigned>(hr));
        // From here both pointers are set and COM is initialised, so the normal close undoes
        // everything.
        CloseStorageProviderQuery();
        return 1;
    }
    return 0;
}

// Appends to rows without clearing them, so rows the caller already holds stay in front.
int QueryStorageProviders(std::vector<StorageProviderRow>& rows)
{
    IEnumWbemClassObject* results = nullptr;
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT * FROM MSFT_StorageProvider");
    // These flags make the call return before the rows are ready and allow a single forward pass;
    // the waiting happens in Next.
    HRESULT hr = g_services->ExecQuery(language, query,
                                       WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                       nullptr, &results);
    SysFreeString(language);
    SysFreeString(query);
    if (FAILED(hr)) {
        TraceLog("Query for processes failed: %x.\n", static_cast<unsigned>(hr));
        return 1;
    }
    for (;;) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        // Blocks without a time limit until a row arrives or the enumeration ends; the loop stops
        // when no object comes back.
        results->Next(WBEM_INFINITE, 1, &object, &returned);
        if (returned == 0 || object == nullptr)
            break;
        StorageProviderRow row;
        row.manufacturer = wmiReadString(object, L"Manufacturer");
        row.name = wmiReadString(object, L"Name");
        rows.push_back(row);
        object->Release();
    }
    results->Release();
    return 0;
}

// Call once for each successful open, on the same thread. The interfaces are released before
// CoUninitialize, because they must not be used once COM is shut down on the thread.
void CloseStorageProviderQuery()
{
    if (g_services != nullptr)
        g_services->Release();
    if (g_locator != nullptr)
        g_locator->Release();
    g_services = nullptr;
    g_locator = nullptr;
    CoUninitialize();
}

int StorageProviderLookupLimitSeconds()
{
    return LOOKUP_LIMIT_SECONDS;
}
