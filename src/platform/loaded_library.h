#pragma once
// A shared library loaded at run time instead of with the program, and its functions found by
// name. The library stays loaded for the rest of the process.

#include <dlfcn.h>

namespace qm {

struct LoadedLibrary {
    void* handle = nullptr;
    bool complete = false;  // loaded, and every function asked for so far was found
};

// Where the symbols a library and its dependencies need are looked up first.
enum class SymbolScope {
    Program,  // the program's own libraries first, as for any library
    Own,      // the library's own dependencies first
};

// The sanitizers replace malloc, the threads' functions and more in the program's scope; a
// library that looked in its own dependencies first would bypass them (AddressSanitizer refuses
// such a library outright).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QM_SANITIZED 1
#endif
#endif

// Loads `file` with its own symbols kept out of the program's global scope. With
// SymbolScope::Own each symbol the library and its dependencies need is looked up in their own
// dependencies before the program's libraries: a library with many dependencies loads markedly
// faster when the program already has a hundred libraries of its own to search through first.
// It suits a library the program puts none of its own definitions in front of.
inline LoadedLibrary loadLibrary(const char* file, SymbolScope scope = SymbolScope::Program) {
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifndef QM_SANITIZED
    if (scope == SymbolScope::Own) flags |= RTLD_DEEPBIND;
#else
    (void)scope;
#endif
    void* handle = ::dlopen(file, flags);
    return LoadedLibrary{handle, handle != nullptr};
}

// Sets `function` to the library's function `name`, or to null (and the library incomplete).
template <typename F>
void findFunction(LoadedLibrary& library, F& function, const char* name) {
    function = library.handle ? reinterpret_cast<F>(::dlsym(library.handle, name)) : nullptr;
    library.complete = library.complete && function;
}

}  // namespace qm
