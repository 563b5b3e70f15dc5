#ifndef VXK_DTYPE_POOL_H
#define VXK_DTYPE_POOL_H

// The repository object of one storage pool: the arrays that carry the same logical drives, with
// the pool's RAID level, stripe size, drives, arrays and name. Unlike the other storage objects a
// pool is persisted: the repository writes all its attributes to the repository file and restores
// them at start-up through the default constructor. Its system is the controller's
// InternalController.
//
// The class also holds the static look-ups the pool code uses: the pool holding a drive, a
// drive's descriptor and protection type by device id, the next default pool name, and the
// logical drives of a pool.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository. The static look-ups read repository objects; their callers hold a repository
// read lock while they use what is returned. The provider-deleted-volume flag is a plain member:
// one thread at a time.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/PoolAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Array;
class VirtualDisk;

// One entry of the facade's pool-data map: the records and array objects of one pool, gathered at
// discovery. The three vectors always have the same length; the facade appends to all three
// together.
struct _POOL_DATA_CONTAINER {
    _QV_LD_INFO firstLdInfo{};         // the logical drive that keys the pool's first array
    // The pool's OID: the stored pool's that holds the first array met again, else a number the
    // controller object reserved for the pool (poolNumbered).
    fwk::dtype::OID poolOid;
    bool poolNumbered = false;
    std::vector<_QV_ARRAY> arrays;     // the pool's array records, in discovery order
    std::vector<_VK_ARRAY_INFO_T> arrayInfos;  // their array information, same order
    std::vector<Array*> arrayObjects;  // the repository's array objects, same order (not owned)
};

// The facade's pool-data map, keyed by the 32-bit reference (bytes 0 to 3) of the pool's first
// logical drive.
typedef std::map<uint32_t, _POOL_DATA_CONTAINER> PoolDataMap;

class Pool : public StorageComponent<Pool> {
public:
    static constexpr int KEY_RAID_LEVEL = poolattr::RAID_LEVEL;
    static constexpr int KEY_STRIPE_SIZE = poolattr::STRIPE_SIZE;
    static constexpr int KEY_DRIVES = poolattr::DRIVES;
    static constexpr int KEY_ARRAY_REF = poolattr::ARRAY_REF;
    static constexpr int KEY_POOL_REF = poolattr::POOL_REF;
    static constexpr int KEY_POOL_NAME = poolattr::POOL_NAME;
    static constexpr int KEY_POOL_OID = poolattr::POOL_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = poolattr::TOP_LEVEL_SYSTEM_OID;
    static constexpr int KEY_IS_SPANNED = poolattr::IS_SPANNED;
    static constexpr int KEY_SPAN_DEPTH = poolattr::SPAN_DEPTH;
    static constexpr int KEY_ENCRYPTION = poolattr::ENCRYPTION;
    static constexpr int KEY_POOL_ON_SSD = poolattr::POOL_ON_SSD;
    static constexpr int KEY_PI_TYPE = poolattr::PI_TYPE;
    static constexpr int KEY_POOL_ON_SSCDEC = poolattr::POOL_ON_SSCDEC;
    // 1 on a pool the card's reports left without arrays (the card deleted the last volume of its
    // arrays by itself): such a pool had arrays, and is told by it from one without arrays that a
    // client made for a volume still to come, which never had any. It is written to the
    // repository file with the other attributes (by its number, as they are), so that it outlasts
    // a stop and a start. It is in no name table: no client reads it. A file written before it
    // existed reads as pools that never had arrays, and a build before it restores it unread.
    static constexpr int KEY_HAD_ARRAYS = poolattr::HAD_ARRAYS;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Name of a pool whose arrays could not be listed.
    static char const* const POOL_NAME_DEFAULT;  // "Unconfigured Pool"

    // Empty object for the repository's restore: no OID, system or attributes.
    Pool();
    // Bare form (component flag true).
    Pool(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    // Deep-copy form.
    Pool(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, then initializePool with the entry `entry` points at. An
    // exception from the filling destroys the half-built object and passes on.
    Pool(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, PoolDataMap::iterator entry, bool poolOnSSD,
         bool poolOnSSCDEC);
    ~Pool() override;

    // Pools are written to the repository file, every attribute of them.
    bool persist() override;
    std::vector<int> getPersistedAttributeKeys() override;

    // The flag the controller event handler reads when it refreshes arrays; clear after every
    // constructor.
    void setProviderDeletedVolume() { m_ProviderDeletedVolume = true; }
    void unsetProviderDeletedVolume() { m_ProviderDeletedVolume = false; }
    bool didProviderDeleteVolume() const { return m_ProviderDeletedVolume; }

    // Adds the attributes from the entry. A first array without logical drives, or a first logical
    // drive of a RAID level outside the pool rules, leaves the pool without attributes. Failed
    // checks and other exceptions are traced and passed on (anything but env::QelaException as
    // code 63).
    void initializePool(_POOL_DATA_CONTAINER& entry, bool poolOnSSD, bool poolOnSSCDEC);

    // The logical drives (repository objects) that lie on this pool: a new list, never null,
    // owned by the caller; its objects stay the repository's.
    std::unique_ptr<std::list<VirtualDisk*>> getLdList();
    // Whether the card's reports left the pool without arrays (KEY_HAD_ARRAYS is 1); false for a
    // pool without the mark.
    bool hadArrays();

    // The rule of which pools go with a controller whose configuration is taken as cleared: the
    // card's report of its clear, or a controller left with no array at all, which neither the
    // running provider nor a start can tell from a clear, whoever took the last array away (the
    // card by itself, a client) and whenever. Of `pools` (a controller's; other objects are passed
    // over), each goes that lists arrays of which `held` holds none, each that lists none and the
    // card's reports emptied (hadArrays), and each spanning pools one of which goes. A pool that
    // never had an array (made for a volume still to come) or whose last volume a client returned
    // is the provider's alone, and stays. Returns the pool OID texts (KEY_POOL_OID) of those that
    // go. The pools stay valid meanwhile as their caller holds them.
    static std::set<std::string> goneWithAClear(std::list<fwk::dtype::RepositoryObject*> const& pools,
                                                std::function<bool(std::string const& arrayOid)> const& held);

    // The pool whose drives list holds exactly `descriptor`, or null.
    static Pool* getPoolForDrive(std::string descriptor);
    // The same among the pools of `system` only: descriptors name drives per controller, so a pool
    // of another controller never answers for this one's drive.
    static Pool* getPoolForDrive(std::string descriptor, fwk::dtype::TopLevelSystem* system);
    // The descriptor of the drive with `deviceId` under `system` (the last one when several
    // match), or null when there is none.
    static std::unique_ptr<std::string> getDriveDescriptor(uint16_t deviceId, fwk::dtype::TopLevelSystem* system);
    // The protection-information type of the first drive with `deviceId` under `system`; 0 when
    // there is none.
    static int getDrivePIType(uint16_t deviceId, fwk::dtype::TopLevelSystem* system);
    // The next default pool name: "Pool_" and one more than the highest number that a pool named
    // "<text>_<number>" carries (0 when none). Inside a naming pass on this thread, the names it
    // handed out earlier in the pass count as taken too.
    static std::string getAvailablePoolName();
    // Gives back `name`, the last one getAvailablePoolName handed out in the open naming pass of
    // this thread, when the pool built with it takes another name (a stored pool found again
    // keeps the name it had): the next pool of the pass gets it, as it gets the next name after
    // the stored ones outside a pass. Does nothing outside a pass or for any other name.
    static void giveBackPoolName(std::string const& name);

    // A naming pass: pools built in one pass (a discovery) are stored together at its end, so
    // while they are built none of them is in the repository yet. While a pass is open on the
    // thread, getAvailablePoolName never hands one name out twice. Passes nest: an inner one is
    // part of the outer one. One thread: a pass belongs to the thread that opened it.
    //
    // A pass also keeps what its walks of the stored pools found, each with the pools' change
    // count it began at (fwk::rep::Repository::changeCountOf): the highest number the pools'
    // names carry, and, for the system last asked, the pool that holds each drive. While no
    // commit has entered, changed or removed a pool since, the next name and the next
    // getPoolForDrive of that system need no walk, whatever other objects were committed
    // meanwhile (a discovery names every pool, and looks up a drive of the first array of each
    // pool while it stores the arrays one commit each: a walk each made that quadratic in the
    // pools stored). The answers are those of a walk.
    class NamingPass {
    public:
        NamingPass();
        ~NamingPass();
        NamingPass(NamingPass const&) = delete;
        NamingPass& operator=(NamingPass const&) = delete;

    private:
        friend class Pool;
        // The pools of one system (every system for null) by the descriptors their drives lists
        // hold, as a walk in repository order finds them.
        struct DrivePools {
            fwk::dtype::TopLevelSystem* system = nullptr;
            std::uint64_t walkedAt = 0;  // the pools' change count the walk began at
            std::map<std::string, Pool*> byDescriptor;  // the first pool that holds each
            // A walk that reached a pool whose drives are not a list stopped there: a descriptor
            // not found before it fails its check.
            bool stoppedAtBadList = false;
        };

        NamingPass* const m_Outer;     // the pass open when this one was made, or null
        long long m_Next = 0;          // lowest number the pass has not handed out (outermost only)
        bool m_Walked = false;         // the two below hold a walk's answer (outermost only)
        std::uint64_t m_WalkedAt = 0;  // the pools' change count the walk began at
        long long m_StoredNext = 0;    // the number after the highest one the stored pools carry
        std::unique_ptr<DrivePools> m_DrivePools;  // null until a walk (outermost only)
    };

private:
    bool m_ProviderDeletedVolume = false;
};

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_POOL_H
