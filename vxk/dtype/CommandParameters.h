#ifndef VXK_DTYPE_COMMANDPARAMETERS_H
#define VXK_DTYPE_COMMANDPARAMETERS_H

// One raw library command request and, once executed, its answer: command type and code, the
// device reference, parameters, data size, return code and data bytes (one integer per byte).
// The raw-command provider stores the request's attributes; the controller's raw command
// operation stores the answer in a new object of the same OID. Not persisted.
//
// Bounded: the requests name no controller; their one home (CommandRequests) keeps at most
// MAX_KEPT of them (KEEP_RULE, applied to every creation, fwk/rep/KeepRules.h): storing one more
// deletes, in the same transaction, the one stored longest ago.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/KeepRules.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "vxk/dtype/CommandParametersAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class CommandParameters : public StorageComponent<CommandParameters> {
public:
    static constexpr int KEY_ELEMENT_NAME = cmdattr::ELEMENT_NAME;
    static constexpr int KEY_CMD_TYPE = cmdattr::CMD_TYPE;
    static constexpr int KEY_CMD = cmdattr::CMD;
    static constexpr int KEY_DATA_SIZE = cmdattr::DATA_SIZE;
    static constexpr int KEY_RETURN_CODE = cmdattr::RETURN_CODE;
    static constexpr int KEY_DATA = cmdattr::DATA;
    static constexpr int KEY_OID = cmdattr::OID;
    static constexpr int KEY_ARRAY_REF = cmdattr::ARRAY_REF;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    // The most requests their home keeps (see the top), and the rule that keeps it so.
    static constexpr std::size_t MAX_KEPT = 64;
    static fwk::rep::KeepRule const KEEP_RULE;

    CommandParameters(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    CommandParameters(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    ~CommandParameters() override;

    // The stored requests whose InstanceID (attribute KEY_OID) is exactly `instanceId`, blanks
    // included, over every system; a new list owned by the caller (objects stay the repository's,
    // valid under the caller's read hold).
    static std::unique_ptr<std::list<fwk::dtype::RepositoryObject*>> withInstanceId(std::string const& instanceId);
};

// The system the stored raw command requests are filed under. A request names no controller, yet
// the repository files every object under a top-level system and answers its type and attribute
// queries from the objects so filed; this one object is that home. Made with the first stored
// request, in its transaction; never deleted, not persisted (nor are the requests).
class CommandRequests : public fwk::dtype::TopLevelSystem {
public:
    CommandRequests();
    ~CommandRequests() override;
    // The home's OID: a NUL byte, the bytes of "CommandRequests" and a NUL byte. No request can
    // share it: a request's OID is its InstanceID text and one NUL, and a CIM text holds no NUL.
    static fwk::dtype::OID homeOid();
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_COMMANDPARAMETERS_H
