// Registers or unregisters an in-process server: comreg [-u] path/to/module.so
// The registration file is $VUKA_COM_REGISTRY or the user's default (ClassRegistry.h).
#include <platform/com/ClassRegistry.h>

#include <cstdio>
#include <cstring>

// Exit status is 0 on success, 1 when the server could not be registered or unregistered, and 2
// when no module was named.
int main(int argc, char** argv)
{
    bool unregister = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        // The switch may stand before or after the module path. If several paths are given, the
        // last one counts.
        if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0) unregister = true;
        else module = argv[i];
    }
    if (!module) {
        std::fprintf(stderr, "usage: comreg [-u] module\n");
        return 2;
    }
    const auto r = platform::com::registerServer(module, unregister);
    if (platform::com::failed(r)) {
        // The result code is printed as 0x and eight digits.
        std::fprintf(stderr, "comreg: %s of %s failed: %s\n", unregister ? "unregistration" : "registration",
                     module, platform::com::hresultText(r).c_str());
        return 1;
    }
    std::printf("comreg: %s %s (%s)\n", module, unregister ? "unregistered" : "registered",
                platform::com::registryFile().string().c_str());
    return 0;
}
