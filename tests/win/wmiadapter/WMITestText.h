#ifndef TESTS_WIN_WMIADAPTER_WMITESTTEXT_H
#define TESTS_WIN_WMIADAPTER_WMITESTTEXT_H

// What the WMI adapter tests read back from the objects a sink received.

#include <windows.h>
#include <wbemcli.h>

#include <string>

namespace wmitest {

// A string property's text, "<none>" when it has none.
inline std::wstring textOf(IWbemClassObject* object, const wchar_t* name) {
    VARIANT value;
    VariantInit(&value);
    std::wstring result = L"<none>";
    if (SUCCEEDED(object->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR)
        result = value.bstrVal;
    VariantClear(&value);
    return result;
}

} // namespace wmitest

#endif // TESTS_WIN_WMIADAPTER_WMITESTTEXT_H
