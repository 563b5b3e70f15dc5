#ifndef CIM_ADAP_CIMINSTANCE_H
#define CIM_ADAP_CIMINSTANCE_H

// One CIM instance: the object path that names it and its properties by name (CimPropertyMap). The
// path's keys and the properties are separate maps: only the path-only constructor copies the
// keys into the properties; providers put key properties into the map themselves.
//
// Ownership: the instance owns its path and properties by value; embedded instances that its
// values point to are shared (see CimValue). An instance may instead share properties kept
// elsewhere, unchanged (a provider's instance kept between requests): it never writes them, and
// the first change it is given makes the properties its own copy. Instances are handed on by pointer; whoever holds
// the pointer (an owning collection, a unique_ptr) deletes it. The association instances derive
// from this class, so delete through this type is complete.
//
// Threads: one thread at a time.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimPropertyMap.h"
#include "cim/adap/CimValue.h"

#include <memory>
#include <string>

namespace cim::adap {

class CimInstance {
public:
    CimInstance() = default;
    // The path, and each of its keys as a property.
    explicit CimInstance(const CimObjectPath& path);
    // The path and the properties; the path's keys are not added.
    CimInstance(const CimObjectPath& path, const CimPropertyMap& properties);
    // The same, taking over the properties (an instance built once and handed on copies none).
    CimInstance(CimObjectPath path, CimPropertyMap&& properties);
    // An instance of the path and properties shared with their keeper (null: none), read in place
    // and copied only when the instance is changed.
    static std::unique_ptr<CimInstance> sharing(CimObjectPath path, std::shared_ptr<const CimPropertyMap> properties);
    CimInstance(const CimInstance& other) = default;
    CimInstance& operator=(const CimInstance& other) = default;
    virtual ~CimInstance();

    // All readers return copies.
    virtual CimPropertyMap getKeys() const { return m_ObjectPath.getKeys(); }
    // The path's key (properties not consulted), or a NUL value.
    virtual CimValue getKey(const std::string& name) const { return m_ObjectPath.getKey(name); }
    virtual std::string getHost() const { return m_ObjectPath.getHost(); }
    virtual std::string getNameSpace() const { return m_ObjectPath.getNameSpace(); }
    virtual std::string getClassName() const { return m_ObjectPath.getClassName(); }
    virtual CimObjectPath getObjectPath() const { return m_ObjectPath; }
    // The path borrowed in place, valid while the instance is unchanged (no copy).
    const CimObjectPath& objectPath() const { return m_ObjectPath; }
    // A new map, owned by the caller; embedded instances inside it are shared.
    virtual std::unique_ptr<CimPropertyMap> getProperties() const;
    // The property (exact name), or a NUL value.
    virtual CimValue getProperty(const std::string& name) const;
    virtual std::size_t getPropertyCount() const { return propertyMap().size(); }
    // The properties borrowed in place, valid while the instance is unchanged (no copy, unlike
    // getProperties).
    const CimPropertyMap& propertyMap() const { return m_Shared != nullptr ? *m_Shared : m_Properties; }
    // The property (exact name) borrowed in place, valid while the instance is unchanged; null
    // when the instance has no such property (unlike getProperty, which cannot tell a missing
    // property from a NUL one).
    const CimValue* findProperty(const std::string& name) const {
        CimPropertyMap const& properties = propertyMap();
        auto const it = properties.find(name);
        return it == properties.end() ? nullptr : &it->second;
    }

    // Sets `name` to a single STRING value, replacing any property of that name.
    void addProperty(const std::string& name, const std::string& value);
    // An empty map changes nothing; otherwise the properties become a copy of `properties`.
    void setProperties(const CimPropertyMap& properties);
    // Replaces the path; the properties stay.
    void setObjectPath(const CimObjectPath& path) { m_ObjectPath = path; }

    // `header` and a line end (when not empty), the path's text, then "\n  name = value" per
    // property in name order. Throws env::QelaException code 1 when a key is not a single value.
    std::string toStr(const std::string& header) const;

private:
    struct Shared {};
    CimInstance(CimObjectPath path, std::shared_ptr<const CimPropertyMap> properties, Shared);
    // The properties to change: shared ones are copied first.
    CimPropertyMap& ownProperties();

    CimObjectPath m_ObjectPath;
    CimPropertyMap m_Properties;  // unused while the properties are shared
    std::shared_ptr<const CimPropertyMap> m_Shared;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMINSTANCE_H
