// The leak checker of sanitizer builds reads its suppressions for every test program here.
#include "support/driver_leaks.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions() { return Tolvane::Testing::driverLeakSuppressions(); }

// The leak checker's walk of the threads' dynamic TLS crashes at the exit of a test
// that opened the GL drivers: the slot of a driver module they loaded and closed again
// holds a stale range ("Tracer caught signal 11" after the test passed). Without the
// tracking of those slots it scans the static TLS and the stacks as before.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace Tolvane::Testing {

void pinLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const auto& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace Tolvane::Testing
