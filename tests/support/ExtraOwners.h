#pragma once
#include <windows.h>

#include "UniqueResource.h"

// Owners, in the style of common/UniqueResource.h, for the kinds that only the tests hold.

// A block that a system function allocated with LocalAlloc for its caller: SDDL and SID
// texts, descriptors and SIDs converted from text. T is the pointer type it comes as.
template <typename T> struct LocalBlockTraits : NullIsNone<T> {
    static void close(T block) { LocalFree(block); }
};
template <typename T> using UniqueLocalBlock = UniqueResource<LocalBlockTraits<T>>;

// A copy of this process's environment, from GetEnvironmentStringsW.
struct EnvironmentBlockTraits : NullIsNone<wchar_t*> {
    static void close(wchar_t* block) { FreeEnvironmentStringsW(block); }
};
using UniqueEnvironmentBlock = UniqueResource<EnvironmentBlockTraits>;
