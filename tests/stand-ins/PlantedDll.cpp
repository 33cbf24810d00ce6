// A DLL that the tests plant under a system DLL's name where a program must not load it
// from. Loaded, it leaves a mark beside itself (its own path and ".loaded") and refuses to
// stay, so that the program goes on as if no such DLL were found.
#include <windows.h>

#include "PathCapacity.h"
#include "UniqueResource.h"

namespace {
const wchar_t kMarkSuffix[] = L".loaded";
} // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t mark[kPathCapacity + ARRAYSIZE(kMarkSuffix)];
    const DWORD length = GetModuleFileNameW(self, mark, kPathCapacity);
    if (length == 0 || length >= kPathCapacity)
        return FALSE;
    lstrcatW(mark, kMarkSuffix);
    const UniqueHandle file(CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    return FALSE;
}
