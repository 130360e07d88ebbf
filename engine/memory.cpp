#include "engine/memory.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that has malloc_trim
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirelune {

void release_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace mirelune
