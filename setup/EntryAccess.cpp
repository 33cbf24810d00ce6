/*
 * Works on one entry of a folder held open, through the native file API. OpenEntry names the entry
 * relative to the folder handle, and SetAttributesThrough and DeleteThrough then act on the handle
 * it returns, with no path involved. Every NTSTATUS failure is turned into a Win32 last error, so
 * callers read it with GetLastError.
 */
#include "EntryAccess.h"

#include <winternl.h>
#include <wchar.h>

namespace {

// Create options of NtCreateFile that <winternl.h> leaves out.
const ULONG kOpenForBackupIntent = 0x00004000;
const ULONG kOpenReparsePoint = 0x00200000;

// The attributes that FileBasicInformation may set.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

const FILE_INFORMATION_CLASS kFileDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);

struct DispositionInformation {
    BOOLEAN deleteFile;
};

// True for any NT_SUCCESS status. Otherwise it stores the matching Win32 error as the last error
// and returns false, which is how all three functions report failure.
bool Succeeded(NTSTATUS status)
{
    if (NT_SUCCESS(status))
        return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

} // namespace

HANDLE OpenEntry(HANDLE folder, const wchar_t* name, DWORD access, DWORD share)
{
    UNICODE_STRING entryName;
    entryName.Buffer = const_cast<wchar_t*>(name);
    entryName.Length = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    entryName.MaximumLength = entryName.Length;
    OBJECT_ATTRIBUTES attributes;
    // The folder handle serves as the root directory, so the name is resolved within that folder
    // and never as a full path.
    InitializeObjectAttributes(&attributes, &entryName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE entry = nullptr;
    // SYNCHRONIZE is added because FILE_SYNCHRONOUS_IO_NONALERT needs it. FILE_OPEN fails on a
    // missing entry instead of creating it.
    if (!Succeeded(NtCreateFile(
            &entry, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, share, FILE_OPEN,
            kOpenReparsePoint | kOpenForBackupIntent | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0)))
        return INVALID_HANDLE_VALUE;
    return entry;
}

bool SetAttributesThrough(HANDLE object, DWORD attributes)
{
    FILE_BASIC_INFORMATION basic = {}; // times of 0 stay as they are
    // 0 would change nothing; FILE_ATTRIBUTE_NORMAL clears them all.
    basic.FileAttributes = (attributes & kSettableAttributes) ? attributes & kSettableAttributes
                                                              : FILE_ATTRIBUTE_NORMAL;
    IO_STATUS_BLOCK status;
    return Succeeded(
        NtSetInformationFile(object, &status, &basic, sizeof(basic), FileBasicInformation));
}

bool DeleteThrough(HANDLE object)
{
    DispositionInformation disposition = {TRUE};
    IO_STATUS_BLOCK status;
    return Succeeded(NtSetInformationFile(object, &status, &disposition, sizeof(disposition),
                                          kFileDispositionInformation));
}
