// A Windows critical section and its scoped guard, the only way the service takes a lock.
// Safe for concurrent use; the guard belongs to the thread that made it.
#pragma once

#include <windows.h>

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_section); }
    ~CriticalSection() { DeleteCriticalSection(&m_section); }
    CriticalSection(CriticalSection const&) = delete;
    CriticalSection& operator=(CriticalSection const&) = delete;

private:
    friend class CsGuard;
    CRITICAL_SECTION m_section;
};

class CsGuard {
public:
    explicit CsGuard(CriticalSection& cs) : m_cs(cs) { EnterCriticalSection(&m_cs.m_section); }
    ~CsGuard() { LeaveCriticalSection(&m_cs.m_section); }
    CsGuard(CsGuard const&) = delete;
    CsGuard& operator=(CsGuard const&) = delete;

private:
    CriticalSection& m_cs;
};
