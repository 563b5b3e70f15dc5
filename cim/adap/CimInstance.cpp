#include "cim/adap/CimInstance.h"

#include "env/FunctionLogger.h"

#include <utility>

namespace cim::adap {

CimInstance::CimInstance(const CimObjectPath& path)
    : m_ObjectPath(path), m_Properties(path.getKeys()) {}

CimInstance::CimInstance(const CimObjectPath& path, const CimPropertyMap& properties)
    : m_ObjectPath(path), m_Properties(properties) {}

CimInstance::CimInstance(CimObjectPath path, CimPropertyMap&& properties)
    : m_ObjectPath(std::move(path)), m_Properties(std::move(properties)) {}

CimInstance::CimInstance(CimObjectPath path, std::shared_ptr<const CimPropertyMap> properties, Shared)
    : m_ObjectPath(std::move(path)), m_Shared(std::move(properties)) {}

std::unique_ptr<CimInstance> CimInstance::sharing(CimObjectPath path, std::shared_ptr<const CimPropertyMap> properties) {
    return std::unique_ptr<CimInstance>(new CimInstance(std::move(path), std::move(properties), Shared{}));
}

CimInstance::~CimInstance() = default;

CimPropertyMap& CimInstance::ownProperties() {
    if (m_Shared != nullptr) {
        m_Properties = *m_Shared;
        m_Shared.reset();
    }
    return m_Properties;
}

std::unique_ptr<CimPropertyMap> CimInstance::getProperties() const {
    return std::make_unique<CimPropertyMap>(propertyMap());
}

CimValue CimInstance::getProperty(const std::string& name) const {
    const CimValue* found = findProperty(name);
    return found == nullptr ? CimValue() : *found;
}

void CimInstance::addProperty(const std::string& name, const std::string& value) {
    ownProperties()[name] = CimValue(value, STRING);
}

void CimInstance::setProperties(const CimPropertyMap& properties) {
    if (properties.empty())
        return;
    m_Properties = properties;  // first: `properties` may be the shared ones
    m_Shared.reset();
}

std::string CimInstance::toStr(const std::string& header) const {
    env::FunctionLogger fl("CimInstance::toStr");
    std::string text = header.empty() ? std::string() : header + "\n";
    text += getObjectPath().toStr(false);
    for (auto const& entry : propertyMap())
        text += "\n  " + entry.first + " = " + entry.second.toStr(false);
    return text;
}

} // namespace cim::adap
