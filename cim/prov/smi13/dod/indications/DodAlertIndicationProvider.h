#ifndef CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H

// The alert indication provider: every controller event becomes one QVK_AlertIndication (no
// filter; the event's class only sets PerceivedSeverity), and each switching-on of indications
// starts a scan that sends again the critical, fatal and dead events each controller logged since
// its last boot.
//
// The road of a live event: the event thread commits the event as an informational object event;
// the distributor calls processInformationalEvent inside that commit; the provider finds the
// controller by its id, builds the instance and, while indications are enabled, queues it on the
// IndicationQueue, whose thread hands it to the CIM server after the commit's locks are released.
// Queued in commit order, so alerts leave in event order, each before the lifecycle indications of
// the changes its event causes.
//
// The start-up scan (processStartupEvents) runs on a thread of its own per switching-on: it waits
// (10 s; a test seam shortens it), then reads each controller's newest event-log records since its
// last boot and sends their alerts through the same step. Every scan thread started is held and
// joined when the provider is destroyed; the destructor ends a waiting scan at once, and a scan
// checks the indications flag (cleared first at unload) and the provider's end before each
// delivery, so unloading never waits for the wait. A controller whose scan fails is traced and the
// next one is scanned.
//
// The provider has no instances of its own: every request keeps the Provider base's answer.
//
// The record-log names and event codes below are shared with the log providers.
//
// Threads: processInformationalEvent on the event thread inside the commit, the scan on its own
// threads; both build indications at once (the identifier counter is atomic; the scan threads'
// list takes m_ScanMutex). m_Instance is written by the provider's construction and destruction
// on the start-up and unload thread only.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "env/Lasting.h"
#include "cim/prov/AlertIndicationProvider.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/ThreadSafety.h"
#include "cardlib/records/AenRecords.h"
#include "vxk/dtype/VxkEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace env {
class Thread;
}

namespace cim::prov::smi13::dod::indications {

inline const std::string& CURRENT_NUMBER_OF_RECORDS_NAME = env::lastingText("CurrentNumberOfRecords");
inline const std::string& RECORD_LAST_CHANGED_NAME = env::lastingText("RecordLastChanged");
inline const std::string& SYSTEMNAME = env::lastingText("SystemName");
inline const std::string& POSITION_TO_FIRST_RECORD_NAME = env::lastingText("PositionToFirstRecord");
inline const std::string& POSITION_AT_RECORD_NAME = env::lastingText("PositionAtRecord");
inline const std::string& GET_RECORD_NAME = env::lastingText("GetRecord");
inline const std::string& ITERATION_IDENTIFIER_NAME = env::lastingText("IterationIdentifier");
inline const std::string& MOVE_ABSOLUTE_NAME = env::lastingText("MoveAbsolute");
inline const std::string& RECORD_NUMBER_NAME = env::lastingText("RecordNumber");
inline const std::string& POSITION_TO_NEXT_NAME = env::lastingText("PositionToNext");
inline const std::string& RECORD_DATA_NAME = env::lastingText("RecordData");

// Controller event codes.
inline constexpr int EVENT_CODE_BOOT = 0;
inline constexpr int EVENT_CODE_TIME_SET = 44;
// Event-log records the start-up scan asks for at most in one pass.
inline constexpr int MAX_RECORDS_TO_PROCESS = 30;

// PerceivedSeverity of a controller event class: 0 "2", 1 "3", 2 "6", 3 and 4 "7", others "2".
std::string getPerceivedSeverityString(int eventClass);
// 0 "Create", 1 "Modify", 2 "Delete", else "InvalidLifeCycleType" and the code as unsigned text.
std::string lifeCycleTypeCodeToString(int code);

// The read window of one controller's scan: `count` records from `start`, computed in unsigned
// 32-bit arithmetic from the log's newest, oldest and boot sequence numbers (at most
// MAX_RECORDS_TO_PROCESS; fewer when the last boot or the oldest record is nearer).
struct ScanWindow {
    uint32_t start;
    uint32_t count;
};
ScanWindow scanWindow(uint32_t newest, uint32_t oldest, uint32_t boot);

// A controller event built from a text "seq;datetime;code;text;text;description[;...]" (fields
// split at ";" outside double quotes). Nothing in the system builds one; it is offered to callers.
class VxkQelaEvent : public vxk::dtype::VxkEvent {
public:
    explicit VxkQelaEvent(std::string text);
    // The identity and the accepted text only; the parsed fields stay empty.
    VxkQelaEvent(const VxkQelaEvent& other);
    // From byte texts (uintStrArrayToStr).
    explicit VxkQelaEvent(std::vector<std::string>& byteTexts);
    ~VxkQelaEvent() override;

    // Takes the fields of a text of six fields or more; a shorter text changes nothing.
    void setData(std::string text);
    void setTimeStamp(std::string cimDateTime);
    std::string getTimeStampStr() const { return getTimeStampText(); }
    std::string getInputData() const { return m_InputData; }
    // Each element a decimal byte: its character when printable and at most 255, else ".".
    static std::string uintStrArrayToStr(std::vector<std::string>& byteTexts);

private:
    std::string m_InputData;
};

// ---- trap descriptions and the SNMP trap mapping ----

// One trap variable of a trap description file ([TRAPATTRB_n]).
class TrapAttrb {
public:
    TrapAttrb() = default;
    TrapAttrb(std::string oid, std::string dataType, std::string name);
    ~TrapAttrb();

    std::string getOID() const { return oid; }
    std::string getDataType() const { return dataType; }
    std::string getName() const { return name; }
    void setPosAttrb(int position) { posAttrb = position; }
    // The stored position plus one (the variable's entry in "IndicationOIDs").
    int getPosAttrb() const { return posAttrb + 1; }

    // Fills attrbPosMap with the 41 fixed positions of the integrated-RAID line.
    static void populateAttrbPosMap();
    // The fixed position of a variable name, or -1.
    int getAttrbPosfromMap(std::string attrbName) const;
    // Variable name to its fixed integrated-RAID position (1 to 41).
    static std::map<std::string, int>& attrbPosMap;

private:
    std::string oid;
    std::string dataType;
    std::string name;
    int posAttrb = 0;
};

// One trap of a trap description file ([TRAP_n]).
class Trap {
public:
    Trap(std::string entryOid, std::string trapId, int noOfAttrbs, std::string name, std::string code);

    std::list<TrapAttrb> attrbList;
    std::list<TrapAttrb>::iterator itrAttrbList;
    std::string trapId;
    std::string entryOid;
    int noOfAttrbs;
    std::string name;
    std::string code;  // the event code in lower-case hexadecimal: the trap's key
};

// One variable of a mapped event.
struct CTrapVar {
    char szVarName[36];
    char szValue[256];
    int32_t valInInt;
};

// A controller event as the trap mapping sees it. Zero-filled before processEventSNMPTrap.
struct CEventInfo {
    static constexpr int MAX_TRAP_VARS = 7;
    uint32_t m_CtrlId;
    uint32_t m_Locale;
    int32_t m_NumTrapVars;
    uint32_t m_EvtCode;
    char m_szDescription[129];
    uint32_t m_CtrlFamily;
    CTrapVar m_pTrapVars[MAX_TRAP_VARS];
    int32_t m_Class;
};

// Entries of "IndicationOIDs": the trap's identifier and 41 variable positions.
inline constexpr int INDICATION_OIDS_SIZE = 42;

class DodAlertIndicationProvider : public cim::prov::AlertIndicationProvider {
public:
    // The first provider built becomes m_Instance.
    explicit DodAlertIndicationProvider(cim::prov::ProviderFacade* dispatcher);
    // Ends the wait of every scan, joins every scan thread, then clears m_Instance (when it is
    // this provider).
    ~DodAlertIndicationProvider() override;

    std::string getCreationClassName() override;

    // A controller event (vxk::dtype::VxkEvent) becomes an alert of its controller; an event of
    // no known controller is traced only. Failures: cim::adap::CimException code 1.
    void processInformationalEvent(fwk::dtype::OID oid, fwk::dtype::RepositoryObject* object) override;

    // Builds the alert of `event` for the controller of `sasAddress` and, while indications are
    // enabled, queues it for delivery. Failures: cim::adap::CimException code 1.
    void makeAndSendIndication(vxk::dtype::VxkEvent* event, std::string sasAddress);
    // The path of the controller's own instance, in the indication namespace on this host.
    cim::adap::CimObjectPath makeContextPath(std::string sasAddress);
    // The event's properties, then the common ones.
    void populateAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                            cim::adap::CimPropertyMap& properties,
                            cim::adap::CimObjectPath& contextPath);
    // The lifecycle form, naming an object event type instead of the event code (unused).
    void populateAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                            cim::adap::CimPropertyMap& properties, int eventType,
                            cim::adap::CimObjectPath& contextPath);
    // The properties both forms share (time, severity, the alerting element and the names).
    void populateCommonAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                                  cim::adap::CimPropertyMap& properties,
                                  cim::adap::CimObjectPath& contextPath);
    // The system name of the controller an object belongs to (unused).
    std::string getContextObjectName(fwk::dtype::RepositoryObject* object);
    // The next value of the identifier counter, as decimal text ("1" first).
    std::string counter();

    // ---- the start-up scan ----
    // Starts a scan of the single instance on a thread of its own and returns at once. Without an
    // instance: cim::adap::CimException code 1 (the check "NULL singleton instance").
    static void processStartupEvents();
    // The scan thread's body: waits, then scans m_Instance; lets nothing escape.
    static void processCriticalEvents();
    // Scans every controller; a controller that fails is traced and the next one scanned.
    void getAlertsSinceLastBoot();
    // Scans one controller (a vxk::dtype::Controller). Failures: cim::adap::CimException code 1.
    void processEventLog(fwk::dtype::RepositoryObject* controller);

    // ---- trap descriptions (read once, kept for the process) ----
    // Read the trap description file of the main line (QV_MIB_PATH) and of the integrated-RAID
    // line (IR_MIB_PATH) into their pools.
    static void readfile();
    static void readfileforIr();
    // Reads a trap description text into the pools of one line (the readers' work; tests and the
    // fuzz target give it their own text).
    static void readTrapDescriptions(std::istream& file, bool integratedRaid);
    // Test seam: empties the four pools and attrbPosMap.
    static void resetTrapPoolsForTesting();

    static std::map<std::string, Trap*>& trapPool;
    static std::map<std::string, Trap*>& trapPoolforIr;
    static std::map<int, TrapAttrb*>& trapAttrbPool;
    static std::map<int, TrapAttrb*>& trapAttrbPoolforIr;

    // ---- the SNMP trap mapping ----
    // Fills `info` (zero-filled) from a 268-byte event record: 0, the record's status when not 0,
    // or -1 for an event code without a trap.
    static int processEventSNMPTrap(const _VK_EVENT_DETAIL_T* record, CEventInfo& info);
    // Appends two upper-case hexadecimal digits per byte to the text in `buffer`; 0.
    static int HexDmp(char* buffer, const unsigned char* bytes, int count);
    // Add the trap variables and "IndicationOIDs" of a filled event to `properties`; 0 or -1.
    static int handleSNMPTrap(cim::adap::CimPropertyMap& properties, CEventInfo* info);
    static int handleSNMPTrapforIr(cim::adap::CimPropertyMap& properties, CEventInfo* info);

    // The single alert provider instance that the start-up scan uses; null until one is built.
    static std::atomic<DodAlertIndicationProvider*> m_Instance;

    // For a process that ends, before the provider goes: no scan reads another controller's log
    // from now on (a scan lets go before its next controller and waits for the hold's end or the
    // provider's), and this waits until `until` for the scans reading now to let go. True once
    // none reads (also without a provider); false when one still reads at `until` (a card
    // command that does not return): the hold stays until releaseScans. Any thread.
    static bool holdScans(std::chrono::steady_clock::time_point until);
    // Ends a hold: the scans read on. Nothing when none is held.
    static void releaseScans();

    // Test seam: the seconds a scan waits before it reads the controllers (10 unless set).
    static void setScanWaitForTesting(int seconds);
    // Test seam: waits until every scan started so far has ended.
    void joinScansForTesting();

protected:
    // Starts one scan thread; a test stands in for it.
    virtual void startStartupScan();

private:
    // Waits the scan delay; false when the provider ends meanwhile.
    bool waitBeforeScan();
    bool ending();
    // Before a scan reads the next controller's log: true when it may, counted as reading in
    // m_Reading (with `reading` set) from then on; while reads are held it first lets go (no
    // longer counted) and waits for the hold's end; false once the provider ends.
    bool readNext(bool& reading);
    // The scan no longer reads (`reading` cleared).
    void stopReading(bool& reading);

    std::atomic<int> m_Counter{0};
    env::Mutex m_ScanMutex{env::LockRank::ALERT_SCANS};
    env::Semaphore m_ScanWake;  // the provider ends, a hold begins or ends, a scan lets go
    bool m_Ending QVK_GUARDED_BY(m_ScanMutex) = false;
    bool m_Held QVK_GUARDED_BY(m_ScanMutex) = false;  // holdScans: no scan reads on
    int m_Reading QVK_GUARDED_BY(m_ScanMutex) = 0;    // scans reading a controller's log now
    // Every scan thread started and not yet reaped, with the flag it sets when its body returned.
    struct Scan {
        std::shared_ptr<std::atomic<bool>> done;
        std::unique_ptr<env::Thread> thread;
    };
    std::list<Scan> m_StartupThreads QVK_GUARDED_BY(m_ScanMutex);
};

} // namespace cim::prov::smi13::dod::indications

#endif // CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H
