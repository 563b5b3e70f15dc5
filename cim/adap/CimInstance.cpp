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

CimInstance::~CimInstance() = default;

std::unique_ptr<CimPropertyMap> CimInstance::getProperties() const {
    return std::make_unique<CimPropertyMap>(m_Properties);
}

CimValue CimInstance::getProperty(const std::string& name) const {
    auto const it = m_Properties.find(name);
    return it == m_Properties.end() ? CimValue() : it->second;
}

void CimInstance::addProperty(const std::string& name, const std::string& value) {
    m_Properties[name] = CimValue(value, STRING);
}

void CimInstance::setProperties(const CimPropertyMap& properties) {
    if (!properties.empty())
        m_Properties = properties;
}

std::string CimInstance::toStr(const std::string& header) const {
    env::FunctionLogger fl("CimInstance::toStr");
    std::string text = header.empty() ? std::string() : header + "\n";
    text += getObjectPath().toStr(false);
    for (auto const& entry : m_Properties)
        text += "\n  " + entry.first + " = " + entry.second.toStr(false);
    return text;
}

} // namespace cim::adap
