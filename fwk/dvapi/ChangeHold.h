#ifndef FWK_DVAPI_CHANGEHOLD_H
#define FWK_DVAPI_CHANGEHOLD_H

// Work on the calling thread that must change nothing on a device: while a hold is open, the
// storage adapter's command funnel sends no command of this thread that may change a device (a
// command that only reads goes as always) and answers it as the library answers a command whose
// parameters it cannot use; the hold counts what it held back. A request whose arguments cannot be
// taken as they were declared runs under one, so that whatever its steps make of them nothing on
// a card is changed, and afterwards learns whether its steps tried.
//
// Usage:   fwk::dvapi::ChangeHold hold;   ...   if (hold.held() > 0) ...
//
// Holds nest: the innermost one holds and counts. Threads: a scoped object of one thread; each
// thread has its own holds.

namespace fwk::dvapi {

class ChangeHold {
public:
    ChangeHold();
    ~ChangeHold();
    ChangeHold(ChangeHold const&) = delete;
    ChangeHold& operator=(ChangeHold const&) = delete;

    // The commands held back on this thread while this hold was the innermost one.
    unsigned held() const { return m_Held; }
    // Counts one command held back (the funnel calls it on the current hold).
    void count() { ++m_Held; }

    // The innermost hold open on the calling thread, or null.
    static ChangeHold* current();

private:
    ChangeHold* m_Outer;
    unsigned m_Held = 0;
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_CHANGEHOLD_H
