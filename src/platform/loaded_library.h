#pragma once
// A shared library loaded at run time instead of with the program, and its functions found by
// name. The library stays loaded for the rest of the process.

#include <dlfcn.h>

namespace qm {

struct LoadedLibrary {
    void* handle = nullptr;
    bool complete = false;  // loaded, and every function asked for so far was found
};

// Loads `file` with its own symbols kept out of the program's global scope.
inline LoadedLibrary loadLibrary(const char* file) {
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    return LoadedLibrary{handle, handle != nullptr};
}

// Sets `function` to the library's function `name`, or to null (and the library incomplete).
template <typename F>
void findFunction(LoadedLibrary& library, F& function, const char* name) {
    function = library.handle ? reinterpret_cast<F>(::dlsym(library.handle, name)) : nullptr;
    library.complete = library.complete && function;
}

}  // namespace qm
