#ifndef ENV_LINUX_LINUXSYSTEMHOOKS_H
#define ENV_LINUX_LINUXSYSTEMHOOKS_H

// Test hook of the Linux system services: replaces the resolver's address lookup, so that tests
// can make it fail, retry or answer without a canonical name. Production code never sets it.

struct addrinfo;

namespace env::linuxhooks {

using GetAddrInfoFunction = int (*)(const char* node, const char* service, const addrinfo* hints,
                                    addrinfo** result);
// Null restores the system resolver. Results are released with freeaddrinfo.
void setGetAddrInfoForTesting(GetAddrInfoFunction function);

} // namespace env::linuxhooks

#endif // ENV_LINUX_LINUXSYSTEMHOOKS_H
