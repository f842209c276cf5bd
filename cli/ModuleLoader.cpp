/*
 * Finds a module relative to the running program's own executable, loads it and looks up one
 * symbol, turning a failure at any step into null and a message.
 */
#include "ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

void* load_module_entry(const char* module, const char* entry, std::string* problem)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *problem = std::string("cannot find its own path to load ") + module;
        return nullptr;
    }
    std::string path(self, std::size_t(length));
    // Keeps the slash: /opt/bin/bitloom-convert becomes /opt/bin/, to which the relative module
    // folder is added.
    path.resize(path.rfind('/') + 1);
    path += BITLOOM_MODULE_FROM_PROGRAM "/";
    path += module;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The handle is not closed, as the address found is valid only while the module stays loaded.
    void* found = handle != nullptr ? ::dlsym(handle, entry) : nullptr;
    if (found == nullptr) {
        const char* error = ::dlerror();
        *problem = error != nullptr ? error : path + ": no " + entry;
    }
    return found;
}
