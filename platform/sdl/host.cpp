// The host as Linux gives it: the kernel's version, and memory enough for any data area.
#include <sys/utsname.h>

#include <cstdio>
#include <limits>

#include "platform/platform.h"

namespace platform {

HostVersion hostVersion() {
    utsname name{};
    HostVersion version;
    if (uname(&name) == 0) std::sscanf(name.release, "%d.%d", &version.major, &version.minor);
    return version;
}

std::size_t memoryForDataArea() { return std::numeric_limits<std::size_t>::max(); }

}  // namespace platform
