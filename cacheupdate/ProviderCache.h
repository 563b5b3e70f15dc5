// The storage provider lookup and the cache refresh command. Both run on the worker thread, one
// at a time; the lookup initialises COM on that thread for its own duration.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The provider name the lookup found (system ANSI code page), empty until then. Written by the
// lookup before the cycles start, read by the refresh.
extern std::string vantrelProviderName;

// Asks Windows storage management for its storage providers, every 500 ms, until one whose
// Manufacturer is "Vantrel Logic" shows up (the last such one names the provider) or the time
// limit has passed, or the worker's stop signal is set (ServiceWorker.h). 0 when the lookup
// ran to its end (found, not found or stopped), 1 when COM or WMI failed.
int LocateVANTRELStorageProvider();

// %WINDIR%\system32\WindowsPowerShell\v1.0\powershell.exe with forward slashes; empty when the
// environment has no WINDIR.
std::string GetPowerShellPath();

// The cmdlet part of the command line for `providerName` (wide text): the name travels as one
// PowerShell single-quoted literal, written so that the command-line splitting of powershell.exe
// hands it over unchanged.
std::wstring BuildUpdateCacheCommand(std::wstring const& providerName);

// A wide copy of ANSI text (system code page); the caller owns it.
std::unique_ptr<wchar_t[]> ToWideString(std::string const& text);

// Runs one refresh in a PowerShell process without a window and waits until it ends; reports
// the progress on the status channel. Sets childProcessId while the process runs.
void RunUpdateStorageProviderCache(std::string const& providerName);

// ---- The WMI side of the lookup: one implementation in the product, a stand-in in test builds.

struct StorageProviderRow {
    std::string manufacturer;  // ANSI, as getStringFromBSTR gives it
    std::string name;
};

// Initialises COM, connects to ROOT\Microsoft\Windows\Storage and sets the proxy security, with
// the traces of each step. 0, or 1 after undoing what had been done.
int OpenStorageProviderQuery();
// Runs "SELECT * FROM MSFT_StorageProvider" once and returns the rows' two properties. 0, or 1
// when the query failed (traced).
int QueryStorageProviders(std::vector<StorageProviderRow>& rows);
// Releases what OpenStorageProviderQuery made and uninitialises COM.
void CloseStorageProviderQuery();
// How long the lookup polls, in seconds (120 in the product).
int StorageProviderLookupLimitSeconds();
