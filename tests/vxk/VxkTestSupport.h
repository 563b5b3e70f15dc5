#ifndef TESTS_VXK_VXKTESTSUPPORT_H
#define TESTS_VXK_VXKTESTSUPPORT_H

// Test support for the storage object model: a controller system class, a fixture that gives each
// test a fresh repository and event distributor in its own data directory (inside the env test
// sandbox), commit helpers and small readers of attributes.
//
// The restore factory of this program (DeviceAdapterIntf::getObjectInstance) is defined in
// VxkTestSupport.cpp: it knows the persisted classes of vxk/dtype and TestSystem.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/RepositoryQueryIntf.h"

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
};

// An OID of the text's bytes and a zero byte, as computl::Util::makeOid makes them.
fwk::dtype::OID textOid(std::string const& text);
// The OID's bytes as a string (all of them, zero bytes included).
std::string oidBytes(fwk::dtype::OID const& oid);

// One committed change per call.
void commitCreation(fwk::dtype::RepositoryObject* obj);
void commitModification(fwk::dtype::RepositoryObject* obj);

// Takes a query result into a vector and frees the list.
std::vector<fwk::dtype::RepositoryObject*> take(fwk::rep::RepositoryObjectList* list);

// Scalar readers: "<absent>" when nothing is stored under the key, "<empty>" for a value-less scalar.
std::string intOf(fwk::dtype::RepositoryObject& obj, int key);
std::string strOf(fwk::dtype::RepositoryObject& obj, int key);
// The kind of the scalar under the key, or -1 when absent or not scalar.
int kindOf(fwk::dtype::RepositoryObject& obj, int key);
// The integer elements of the collection under the key.
std::vector<long long> collectionOf(fwk::dtype::RepositoryObject& obj, int key);

// The code of the env::QelaException `body` throws; 0 when it throws none.
int failureCode(std::function<void()> const& body);

// Fresh data directory, repository and event distributor per test.
class RepositoryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Cleans up and creates the repository and distributor again: persisted objects are restored.
    void restart();
    // A controller system committed to the repository (owned by it).
    TestSystem* addSystem(std::string const& name);

    std::string m_DataDir;
};

} // namespace vxktest

#endif // TESTS_VXK_VXKTESTSUPPORT_H
