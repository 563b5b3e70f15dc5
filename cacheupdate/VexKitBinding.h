// The binding to the maker's storage library "C:\vantrel\vexkit.dll": loading and initialising
// it, registering AENCallBack for controller events, and at clean-up cancelling the
// registration and unloading it. Everything but AENCallBack runs on the worker thread;
// AENCallBack runs on the library's event thread. The binding knows nothing of the service: it
// hands the events to the receiver the service gives InitializeVexKit.
#pragma once

#include <cstdint>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/VkPacket.h"

extern wchar_t const VEXKIT_LIBRARY_PATH[];

// Who takes the delivered controller events. Either function may be null.
struct AenReceiver {
    // Called by RegisterForAEN, on the worker thread, before the registration is made.
    void (*prepare)();
    // Called by AENCallBack, on the library's event thread, with each delivered event's code.
    void (*deliver)(int32_t code);
};

// Loads and initialises the library, takes its controller list and registers for events, which
// go to `receiver` from then on. 0 when at least one controller was found (a failed registration
// is only traced), else non-zero.
int InitializeVexKit(AenReceiver const& receiver);
// Sends InitLib; the library's status.
uint32_t InitializeLibraryQV();
// Sends GetEventSequenceInfo for the controller at `position` of the controller list.
uint32_t IssueEventSequenceInfo(_QV_EVT_LOG_INFO& info, int position);
// Builds and makes the event registration; 0 or the failing status.
uint32_t RegisterForAEN();
uint32_t RegisterAENCall(_VK_REG_AEN_INPUT_T& input, _VK_REG_AEN_OUTPUT_T& output);
// Cancels this process's registration, retrying; 0 (also when there is none) or the last status.
uint32_t UnregisterAENByIndex();
// The pause after each failed unregistration (5000 ms), Sleep in the product. A test puts its own
// here so that the hundred tries run at once; null puts Sleep back. Worker thread only.
using UnregisterPauseFn = void (*)(uint32_t milliseconds);
void SetUnregisterPause(UnregisterPauseFn pause);
uint32_t UnRegisterAENCall(uint32_t registrationId);
uint32_t UnInitializeLibrary();
// Exits and frees the library when it is loaded.
void unloadDLL();
// The registered event callback; returns the delivery status.
int AENCallBack(_VK_EVENT_DETAIL_T* event);

// The controller list as the service copied it from InitLib.
_VK_CTRL_LIST_T const& ControllerList();
