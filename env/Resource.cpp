/*
 * Reads a text table of "KEY=value" lines into a map once, in the constructor, and answers every
 * later lookup from that map. A file that yields no lines leaves the map empty, so each lookup
 * then takes the missing-key path. Filling a pattern is a separate static step that never touches
 * the map.
 */
#include "env/Resource.h"

#include "env/FunctionLogger.h"
#include "env/System.h"

namespace env::i18n {

constexpr char Resource::SEPARATOR[];

Resource::Resource(const std::string& fileName) {
    FunctionLogger fl("Resource::Resource()");
    const std::list<std::string> lines = System::getLinesFromFile(fileName);
    if (lines.empty()) {
        Trace::traceErrorFormat("%s - failed to read resource file %s", fl.name(), fileName.c_str());
        return;
    }
    for (const std::string& line : lines) {
        const std::string::size_type separator = line.find(SEPARATOR);
        if (separator == std::string::npos) {
            Trace::traceErrorFormat("%s - failed to find separator in line %s in resource file %s",
                                    fl.name(), line.c_str(), fileName.c_str());
            continue;
        }
        // The split is at the first separator, so "A=b=c" stores "b=c" under "A". The + 1 relies
        // on SEPARATOR being one character long.
        m_Map[line.substr(0, separator)] = line.substr(separator + 1);
    }
}

std::string Resource::getString(const std::string& key) const {
    FunctionLogger fl("Resource::getString()");
    auto it = m_Map.find(key);
    if (it == m_Map.end()) {
        Trace::traceErrorFormat("%s - failed to find key %s", fl.name(), key.c_str());
        return std::string();
    }
    return it->second;
}

std::string Resource::format(const std::string& pattern, const std::vector<std::string>& arguments) {
    FunctionLogger fl("Resource::format()");
    std::string text = pattern;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        std::string::size_type pos = 0;
        while ((pos = text.find(placeholder, pos)) != std::string::npos) {
            text.replace(pos, placeholder.size(), arguments[i]);
            // Stepping past the inserted text keeps an argument that contains its own placeholder
            // from being replaced forever.
            pos += arguments[i].size();
        }
    }
    return text;
}

} // namespace env::i18n
