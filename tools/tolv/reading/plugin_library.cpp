/*
 * Finds and loads the two shared libraries with dlopen, then resolves their functions into the
 * JovApi and CommApi tables. Each table is built once, on its first call, by a function-local
 * static. library_path picks where a file is loaded from, and open_library and symbol turn loader
 * failures into ToolError. The header's function list expands into one dlsym per plug-in function,
 * so a function added to that list is resolved here with no other change.
 */
#include "reading/plugin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "tool_error.h"

namespace tolv::tool {

namespace {
std::filesystem::path program_folder() {
    char path[PATH_MAX] = "";
    // readlink adds no terminating zero, so the path is built from the returned length; on failure
    // the folder is empty.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::filesystem::path(std::string(path, static_cast<std::size_t>(length))).parent_path();
}

void* open_library(const char* file) {
    const std::string path = library_path(file);
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not at a
    // later call. The handle is never closed, so the resolved functions stay valid for the life of
    // the process.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw ToolError(std::string("cannot load ") + path + ": " + dlerror());
    return library;
}

void* symbol(void* library, const char* file, const char* name) {
    void* found = dlsym(library, name);
    if (found == nullptr) throw ToolError(std::string(file) + " has no function " + name);
    return found;
}
}  // namespace

std::string library_path(const char* file) {
    const std::filesystem::path here = program_folder();
    const std::filesystem::path installed = here / ".." / TOLV_INSTALL_LIBDIR / file;
    // lexically_normal folds the ".." away, so the returned path names the library folder beside
    // the program's own folder.
    if (std::filesystem::exists(installed)) return installed.lexically_normal().string();
    const std::filesystem::path built = std::filesystem::path(TOLV_BUILD_LIBDIR) / file;
    if (std::filesystem::exists(built)) return built.string();
    return file;  // the loader's own search
}

const JovApi& jov() {
    // If a load throws, the static stays uninitialised and the next call tries again; the
    // initialisation of a local static is also serialised across threads.
    static const JovApi api = [] {
        constexpr const char* kFile = "libtolvprobe.so.1";
        void* library = open_library(kFile);
        JovApi loaded;
#define TOLV_JOV_RESOLVE(name) \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(symbol(library, kFile, #name));
        TOLV_JOV_FUNCTIONS(TOLV_JOV_RESOLVE)
#undef TOLV_JOV_RESOLVE
        return loaded;
    }();
    return api;
}

const CommApi& comm() {
    static const CommApi api = [] {
        constexpr const char* kFile = "libtolvcomm.so.1";
        void* library = open_library(kFile);
        CommApi loaded;
        // C++ linkage: the exports are known by their mangled names.
        loaded.create_get_data =
            reinterpret_cast<decltype(loaded.create_get_data)>(symbol(library, kFile, "_Z19pmc_create_get_dataPi"));
        loaded.create_pdu_list =
            reinterpret_cast<decltype(loaded.create_pdu_list)>(symbol(library, kFile, "_Z19pms_create_pdu_listPi"));
        return loaded;
    }();
    return api;
}

}  // namespace tolv::tool
