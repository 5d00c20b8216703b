#include "Platform/QelException.h"

namespace qel {

// Out of line so that the vtable and type info live in the library, one per process.
const char* exception::what() const noexcept {
    return message_.c_str();
}

} // namespace qel
