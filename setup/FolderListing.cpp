#include "FolderListing.h"

#include <winternl.h>
#include <string.h>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                               PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING,
                                               BOOLEAN);

namespace {

// Room for a batch of records; one record with the longest name (255 characters) fits.
const ULONG kRecordsSize = 2048;
// A name of a record, copied out with its terminating null.
const size_t kNameCapacity = 256;
const size_t kBlockSize = kRecordsSize + kNameCapacity * sizeof(wchar_t);

} // namespace

FolderListing::FolderListing(HANDLE folder)
    : folder_(folder), block_(HeapAlloc(GetProcessHeap(), 0, kBlockSize))
{
}

bool FolderListing::Fill()
{
    IO_STATUS_BLOCK status;
    const NTSTATUS listed =
        NtQueryDirectoryFile(folder_, nullptr, nullptr, nullptr, &status, block_.get(),
                             kRecordsSize, FileDirectoryInformation, FALSE, nullptr, first_);
    first_ = false;
    return NT_SUCCESS(listed) && status.Information > 0;
}

const wchar_t* FolderListing::Next()
{
    if (!block_)
        return nullptr;
    BYTE* const records = static_cast<BYTE*>(block_.get());
    if (offset_ == 0 && !Fill())
        return nullptr;
    const auto* record = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(records + offset_);
    offset_ = record->NextEntryOffset ? offset_ + record->NextEntryOffset : 0;

    // The records hold names without a terminator; a name is copied behind them.
    wchar_t* const name = reinterpret_cast<wchar_t*>(records + kRecordsSize);
    const size_t length = record->FileNameLength / sizeof(wchar_t);
    if (length >= kNameCapacity)
        return nullptr;
    memcpy(name, record->FileName, length * sizeof(wchar_t));
    name[length] = L'\0';
    return name;
}
