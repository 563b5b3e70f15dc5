#ifndef TESTS_VXK_VXKTESTSUPPORT_H
#define TESTS_VXK_VXKTESTSUPPORT_H

// Test support for the storage object model: a controller system class, the repository fixture of
// the repository tests (fresh repository, distributor and data directory per test, inside the env
// test sandbox) with a system helper, and small readers of attributes.
//
// VxkTestSupport.cpp installs the restore factory of the persisted classes of vxk/dtype and of
// TestSystem (reptest::extraObjectFactory).

#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/fwk/rep/RepTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vxktest {

// A persisted controller system standing in for the controller root object.
class TestSystem : public fwk::dtype::TopLevelSystem {
public:
    TestSystem() = default;
    explicit TestSystem(fwk::dtype::OID oid) : TopLevelSystem(oid) {}
    bool persist() override { return true; }
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem*) override {
        return new TestSystem(oid);
    }
};

// An OID of the text's bytes and a zero byte, as computl::Util::makeOid makes them.
fwk::dtype::OID textOid(std::string const& text);
// The OID's bytes as a string (all of them, zero bytes included).
std::string oidBytes(fwk::dtype::OID const& oid);

using reptest::commitCreation;
using reptest::commitDeletion;
using reptest::commitModification;
using reptest::take;

// Scalar readers: "<absent>" when nothing is stored under the key, "<empty>" for a value-less scalar.
std::string intOf(fwk::dtype::RepositoryObject& obj, int key);
std::string strOf(fwk::dtype::RepositoryObject& obj, int key);
// The kind of the scalar under the key, or -1 when absent or not scalar.
int kindOf(fwk::dtype::RepositoryObject& obj, int key);
// The integer elements of the collection under the key.
std::vector<long long> collectionOf(fwk::dtype::RepositoryObject& obj, int key);

// The code of the env::QelaException `body` throws; 0 when it throws none.
int failureCode(std::function<void()> const& body);

// Fresh data directory, repository and event distributor per test; restart() cleans up and creates
// them again, restoring the persisted objects.
class RepositoryFixture : public reptest::RepositoryTest {
protected:
    // A controller system committed to the repository (owned by it).
    TestSystem* addSystem(std::string const& name);
};

} // namespace vxktest

#endif // TESTS_VXK_VXKTESTSUPPORT_H
