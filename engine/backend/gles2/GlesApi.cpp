// GlesApi.cpp - the function table filled from a lookup function.
#include "engine/backend/gles2/GlesApi.h"

namespace engine {

// Asks lookup for every listed function and keeps going after a failure, so the remaining entries
// are still set; a null lookup nulls them all and returns false with missing untouched.
bool GlesApi::load(Lookup lookup, std::string* missing) {
    bool ok = lookup != nullptr;
// Testing ok makes missing keep the first absent name, not the last.
#define ENGINE_GLES_LOOKUP(name, type)                                                    \
    name = lookup ? reinterpret_cast<type>(lookup("gl" #name)) : nullptr;                 \
    if (!name && ok) {                                                                    \
        ok = false;                                                                       \
        if (missing) *missing = "gl" #name;                                               \
    }
    ENGINE_GLES_FUNCTIONS(ENGINE_GLES_LOOKUP)
#undef ENGINE_GLES_LOOKUP
    return ok;
}

}  // namespace engine
