/*
 * Supplies the test side of a repository: an object factory, scriptable test objects, a listener
 * that logs events as text, and a fixture that starts and stops the singletons. A test commits a
 * creation, change or deletion through a transaction, and the listener turns the callbacks it
 * receives into lines that the test can compare. The fixture must have created the repository
 * before the listener's deletion and change callbacks run, because they look objects up in it.
 */
#include "tests/fwk/rep/RepTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

namespace fwk {
namespace dvapi {

// Matching uses the implementation's typeid string, so a plain class name would not be found. Each
// match returns a newly allocated object, and an unknown type gives null.
fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string typeName) {
    // The hook is asked first, so a test can add types or override the three below; a null result
    // from it falls through to them.
    if (reptest::extraObjectFactory != nullptr) {
        if (fwk::dtype::RepositoryObject* object = reptest::extraObjectFactory(typeName))
            return object;
    }
    if (typeName == typeid(reptest::PersistentSystem).name())
        return new reptest::PersistentSystem();
    if (typeName == typeid(reptest::PersistentPool).name())
        return new reptest::PersistentPool();
    if (typeName == typeid(reptest::PersistentJob).name())
        return new reptest::PersistentJob();
    return nullptr;
}

} // namespace dvapi
} // namespace fwk

namespace reptest {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;

RepositoryObject* (*extraObjectFactory)(std::string const& typeName) = nullptr;

OID oidOf(std::string const& text) { return OID(text.data(), static_cast<int>(text.size())); }

RepositoryObject* VolatileComponent::refresh() {
    // Counted before the possible throw, so failed attempts are included in the total.
    ++refreshes;
    if (failRefresh)
        throw QVK_EXCEPTION("VolatileComponent::refresh", 1, "refresh failed");
    return this;
}

RepositoryObject* TestJob::refresh() {
    ++refreshes;
    if (failRefresh)
        throw QVK_EXCEPTION("TestJob::refresh", 1, "refresh failed");
    return this;
}

bool TestJob::isExpired() {
    if (failExpiry)
        throw QVK_EXCEPTION("TestJob::isExpired", 1, "expiry failed");
    return expired;
}

std::string valueOfKey1(RepositoryObject* obj) {
    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(obj->getAttribute(1));
    // A missing attribute and one of another type both give "-", since dynamic_cast of null is
    // null.
    return value == nullptr ? "-" : value->getStrValue(false);
}

void RecordingListener::add(std::string line) {
    std::lock_guard<std::mutex> guard(m_LogMutex);
    m_Log->push_back(m_Name + " " + line);
}

std::vector<std::string> RecordingListener::lines() {
    // The copy is made under the lock, so a caller can walk it while further events are being
    // added.
    std::lock_guard<std::mutex> guard(m_LogMutex);
    return *m_Log;
}

void RecordingListener::processCreationEvent(OID oid) { add("created " + oid.toStr(true)); }

void RecordingListener::processDeletionEvent(OID oid) {
    // The lookup happens during the callback, so the line records whether the object was already
    // gone, or still present with or without its deletion mark.
    RepositoryObject* obj = fwk::rep::RepositoryQueryIntf::getInstance(oid, false);
    std::string state = obj == nullptr ? "gone" : (obj->isDeleted() ? "marked" : "unmarked");
    add("deleted " + oid.toStr(true) + " " + state);
}

void RecordingListener::processChangeEvent(RepositoryObject* oldObject) {
    RepositoryObject* now = fwk::rep::RepositoryQueryIntf::getInstance(oldObject->getOID(), false);
    // If key 1 goes from "a" to "b", the line ends in "a->b"; it ends in "a->?" when the object
    // can no longer be found.
    add("changed " + oldObject->getOID().toStr(true) + " " + valueOfKey1(oldObject) + "->" +
        (now == nullptr ? "?" : valueOfKey1(now)));
}

void RecordingListener::processInformationalEvent(OID oid, RepositoryObject* obj) {
    add("info " + oid.toStr(true) + " " + valueOfKey1(obj));
}

void commitCreation(RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    // Delivery has to use this transaction's id and come before end(); if it throws, end() is
    // skipped.
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), obj);
    transaction.end();
}

void commitModification(RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), obj);
    transaction.end();
}

void commitDeletion(RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), obj);
    transaction.end();
}

std::vector<RepositoryObject*> take(fwk::rep::RepositoryObjectList* list) {
    // Takes ownership of the list, which is destroyed on return; only the pointers are copied out.
    std::unique_ptr<fwk::rep::RepositoryObjectList> owned(list);
    return std::vector<RepositoryObject*>(owned->begin(), owned->end());
}

std::vector<std::string> oidsOf(std::vector<RepositoryObject*> const& objects) {
    std::vector<std::string> oids;
    for (RepositoryObject* obj : objects)
        oids.push_back(obj->getOID().toStr(false));
    return oids;
}

void RepositoryTest::SetUp() {
    static std::atomic<int> counter{0};
    // The counter lasts for the whole process, so successive tests get data1, data2 and so on
    // rather than sharing files.
    m_DataDir = envtest::sandboxDir() + "/data" + std::to_string(++counter);
    ::mkdir(m_DataDir.c_str(), 0700);
    envtest::useDataDir(m_DataDir);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

void RepositoryTest::TearDown() {
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

// Keeps the current data directory, unlike a second SetUp, so the new instances start with the
// files already there.
void RepositoryTest::restart() {
    TearDown();
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

void RepositoryTest::writeProperties(std::string const& text) {
    envtest::writeFile(m_DataDir + "/providerTraceLog.properties", text);
}

// The "|" keeps a caught failure distinct from success, which returns an empty string, even if
// both texts are empty. Other exception types pass through to the caller.
std::string failureOf(std::function<void()> const& body) {
    try {
        body();
    } catch (env::QelaException& e) {
        return e.getErrorString() + "|" + e.getExtra();
    }
    return std::string();
}

} // namespace reptest
