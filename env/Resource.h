#ifndef ENV_RESOURCE_H
#define ENV_RESOURCE_H

// A keyed form of the message catalogue with numbered placeholders "{0}", "{1}", ...: a map from
// key to value built once from a data-directory file of "KEY=value" lines ("#" lines left out; a
// later line with the same key replaces the value).
//
// Threads: const members may be used concurrently once built.

#include <map>
#include <string>
#include <vector>

namespace env::i18n {

class Resource {
public:
    static constexpr char SEPARATOR[] = "=";

    // Reads the data-directory file `fileName`; problems are traced at ERROR and leave the
    // entries that could be read.
    explicit Resource(const std::string& fileName);

    // The value for `key`; "" with an ERROR trace when the key is missing.
    std::string getString(const std::string& key) const;

    // `pattern` with every "{i}" replaced by arguments[i]; inserted text is not scanned again.
    static std::string format(const std::string& pattern, const std::vector<std::string>& arguments);

private:
    std::map<std::string, std::string> m_Map;
};

} // namespace env::i18n

#endif // ENV_RESOURCE_H
