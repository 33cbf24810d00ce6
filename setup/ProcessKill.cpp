#include "ProcessKill.h"

#include <windows.h>
#include <psapi.h>

#include <string.h>

#include "DllSearch.h"
#include "KestruneTrace.h"
#include "ModuleFunction.h"
#include "ProcessNameMatch.h"
#include "UniqueResource.h"

namespace {

const DWORD kMaxProcessIds = 1024;
const DWORD kNameCapacity = 260;
// Enough to read the executable's name and to end the process, and nothing more.
const DWORD kProcessAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE;
const wchar_t kUnknownName[] = L"<unknown>";

using NameBuffer = wchar_t[kNameCapacity];

// The process status functions, taken from the system folder's psapi.dll when they are
// needed. Windows XP neither counts psapi.dll among its known DLLs nor loads it for one, so
// an import of it would be looked for beside Setup.exe first, before any of Setup's code
// could restrict the search.
struct ProcessStatus {
    UniqueModule dll;
    decltype(&EnumProcesses) enumProcesses = nullptr;
    decltype(&EnumProcessModules) enumProcessModules = nullptr;
    decltype(&GetModuleBaseNameW) getModuleBaseName = nullptr;
};

// False when the DLL or one of the functions is missing.
bool LoadProcessStatus(ProcessStatus& status)
{
    status.dll = LoadSystemDll(L"psapi.dll");
    if (!status.dll)
        return false;
    const HMODULE dll = status.dll.get();
    status.enumProcesses = ModuleFunction<decltype(&EnumProcesses)>(dll, "EnumProcesses");
    status.enumProcessModules =
        ModuleFunction<decltype(&EnumProcessModules)>(dll, "EnumProcessModules");
    status.getModuleBaseName =
        ModuleFunction<decltype(&GetModuleBaseNameW)>(dll, "GetModuleBaseNameW");
    return status.enumProcesses && status.enumProcessModules && status.getModuleBaseName;
}

// The list text, lower-cased, in a heap block of its own; none when the heap has no room.
UniqueHeapBlock LowerCasedCopy(const wchar_t* text)
{
    const SIZE_T bytes = (lstrlenW(text) + 1) * sizeof(wchar_t);
    UniqueHeapBlock copy(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (copy) {
        memcpy(copy.get(), text, bytes);
        LowerCaseAscii(static_cast<wchar_t*>(copy.get()));
    }
    return copy;
}

void SetUnknownName(NameBuffer& name)
{
    memset(name, 0, sizeof(name));
    memcpy(name, kUnknownName, sizeof(kUnknownName));
}

// The file name of the process's executable (its first module), cut to the buffer. The
// buffer keeps "<unknown>" when the name cannot be read, so a name is never empty.
void ReadExecutableName(const ProcessStatus& status, HANDLE process, NameBuffer& name)
{
    HMODULE firstModule = nullptr;
    DWORD needed = 0;
    if (!status.enumProcessModules(process, &firstModule, sizeof(firstModule), &needed))
        return;
    if (status.getModuleBaseName(process, firstModule, name, kNameCapacity) == 0) {
        // A failed read may still have written to the buffer.
        SetUnknownName(name);
        return;
    }
    // Older systems leave a name that fills the buffer unterminated.
    name[kNameCapacity - 1] = L'\0';
}

} // namespace

void KillProcesses(const wchar_t* list)
{
    KestruneTrace(L"Original input list: %s\n", list);

    const UniqueHeapBlock searchBlock = LowerCasedCopy(list);
    if (!searchBlock)
        return; // with nothing to search in, nothing can match
    const wchar_t* searchText = static_cast<const wchar_t*>(searchBlock.get());
    KestruneTrace(L"Input list of process to be killed: %s\n", searchText);

    // Without the functions no process can be listed: as if the list could not be read.
    ProcessStatus status;
    if (!LoadProcessStatus(status))
        return;
    DWORD ids[kMaxProcessIds] = {};
    DWORD bytesFilled = 0;
    if (!status.enumProcesses(ids, sizeof(ids), &bytesFilled))
        return;
    const DWORD idCount = bytesFilled / sizeof(DWORD); // whole IDs only

    NameBuffer name;
    for (DWORD i = 0; i < idCount; ++i) {
        if (ids[i] == 0) // the system idle process: nothing to end
            continue;
        SetUnknownName(name);
        const UniqueHandle process(OpenProcess(kProcessAccess, FALSE, ids[i]));
        if (!process)
            continue; // gone meanwhile, or not ours to end
        ReadExecutableName(status, process.get(), name);
        KestruneTrace(L"%s  (PID: %u)\n", name, ids[i]);

        LowerCaseAscii(name);
        if (!IsListedAsEntry(name, searchText))
            continue;
        KestruneTrace(L"Found %s\n", name);
        if (TerminateProcess(process.get(), 0)) {
            KestruneTrace(L"Terminated %s\n", name);
            return; // one program at a time: a second instance keeps running
        }
        // A later match can still be ended.
        KestruneTrace(L"Failed to terminate %s\n", name);
    }
}
