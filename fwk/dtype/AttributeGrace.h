#ifndef FWK_DTYPE_ATTRIBUTEGRACE_H
#define FWK_DTYPE_ATTRIBUTEGRACE_H

// Grace periods for the attributes that objects refreshed in place replace while other threads
// read them.
//
// A reader of the repository gets attribute pointers (RepositoryObject::getAttribute and the
// other pointer getters) only while it holds the repository's read lock (or its write lock), and
// uses them only until it releases that lock: the lock is what keeps the objects themselves
// alive. The repository marks every hold of its locks as a reader section here. Each section
// records the epoch at which it began; each attribute that an object takes out of its map after
// handing it out is stamped with a new epoch. An attribute stamped T can be held only by a
// section that began before T; once every section that is still open began at T or later, no
// thread can hold the attribute any more and it may be freed.
//
// The proof rests on one ordering: an attribute leaves its object's map before it is stamped
// (both under the object's mutex), and a section's epoch is read under the same mutex as the
// stamp. A section that began at or after T therefore finds the new attribute in the map.
//
// Sections nest on one thread (the outermost epoch holds) and must end on the thread that
// began them. A section that stays open delays every reclamation behind it, it never makes one
// unsafe.
//
// Threads: safe for concurrent use. Lock order: the grace mutex is the innermost lock of the
// system (taken under an object's mutex and under the repository's locks); nothing is called
// while it is held.

namespace fwk::dtype {

class AttributeGrace {
public:
    AttributeGrace() = delete;

    // Opens a reader section on the calling thread (or deepens the one it has).
    static void enterReader();
    // Closes one level of the calling thread's section; a call without an open section is
    // ignored.
    static void leaveReader();

    // A new stamp for an attribute that has just left its object's map (see above).
    static unsigned long long stampRetirement();
    // The epoch at which the oldest open section began; above every stamp given so far when no
    // section is open. Attributes with a stamp at or below it can be freed.
    static unsigned long long oldestReaderEpoch();

    // Test hook: the number of threads inside a section.
    static int openSectionsForTesting();

    // A reader section for the lifetime of the object (for readers that do not go through the
    // repository's locks, such as tests and benchmarks of a single object).
    class ReaderSection {
    public:
        ReaderSection() { enterReader(); }
        ~ReaderSection() { leaveReader(); }
        ReaderSection(ReaderSection const&) = delete;
        ReaderSection& operator=(ReaderSection const&) = delete;
    };
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_ATTRIBUTEGRACE_H
