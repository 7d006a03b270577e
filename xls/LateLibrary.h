#pragma once
// Libraries the .xls reader loads when it first needs them (libgcrypt for encrypted
// workbooks), not when the program starts.

#include <dlfcn.h>

namespace vellorin::xls {

// Sets `function` to the library's symbol `name`; false when the library has none.
template <typename Function> bool FindIn(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace vellorin::xls
