#pragma once
#include <stddef.h>

// The size, in characters with the terminating null, of the path buffers that routines hand
// to one another: at most 1023 characters of path.
const size_t kPathCapacity = 1024;
