/*
 * Reads what identifies and describes a file object, and keeps a set of identities. ReadFileFacts
 * asks the handle alone through NtQueryInformationFile. ReadFileIdentity goes through
 * GetFileInformationByHandle, which also gives the volume serial. OwnAttributes corrects a
 * handle's attributes with those read by name. IdentityList stores each identity once in a single
 * process-heap block that doubles when full, so checking membership means scanning the whole list.
 */
#include "FileIdentity.h"

#include <winternl.h>

namespace {

// The first block's size, in identities: Add grows it to 64, then 128, 256 and so on.
const size_t kFirstListCapacity = 64;

} // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}

bool ReadFileFacts(HANDLE handle, FileFacts& facts, FileFacts::Parts parts)
{
    IO_STATUS_BLOCK status;
    FILE_BASIC_INFORMATION basic;
    FILE_INTERNAL_INFORMATION internal;
    if (!NT_SUCCESS(
            NtQueryInformationFile(handle, &status, &basic, sizeof(basic), FileBasicInformation)) ||
        !NT_SUCCESS(NtQueryInformationFile(handle, &status, &internal, sizeof(internal),
                                           FileInternalInformation)))
        return false;
    facts.attributes = basic.FileAttributes;
    facts.index = internal.IndexNumber;
    // Zero marks the count as not read when only the index and attributes are asked for.
    facts.names = 0;
    if (parts == FileFacts::kIndexAndAttributes)
        return true;
    FILE_STANDARD_INFORMATION standard;
    if (!NT_SUCCESS(NtQueryInformationFile(handle, &status, &standard, sizeof(standard),
                                           FileStandardInformation)))
        return false;
    facts.names = standard.NumberOfLinks;
    return true;
}

bool ReadFileIdentity(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    identity.volumeSerial = information.dwVolumeSerialNumber;
    identity.indexHigh = information.nFileIndexHigh;
    identity.indexLow = information.nFileIndexLow;
    return true;
}

bool ReadFileIdentity(const wchar_t* path, FileIdentity& identity)
{
    // Only the attributes are asked for, and everything is shared: nobody is hindered.
    const UniqueHandle object(CreateFileW(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return object && ReadFileIdentity(object.get(), identity);
}

DWORD OwnAttributes(const wchar_t* path, DWORD handleAttributes)
{
    const DWORD byName = GetFileAttributesW(path);
    // A link seen through the name wins. A name whose attributes cannot be read leaves the
    // handle's attributes in place.
    if (byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT))
        return byName;
    return handleAttributes;
}

bool IdentityList::Add(const FileIdentity& identity)
{
    // A duplicate counts as added: true is returned and the list does not grow.
    if (Contains(identity))
        return true;
    if (count_ == capacity_) {
        const size_t capacity = capacity_ ? capacity_ * 2 : kFirstListCapacity;
        const SIZE_T bytes = capacity * sizeof(FileIdentity);
        // With no block yet, a fresh one is allocated; otherwise HeapReAlloc may move the block.
        // On failure the old block stays owned by block_, with its items intact.
        void* grown = block_ ? HeapReAlloc(GetProcessHeap(), 0, block_.get(), bytes)
                             : HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!grown)
            return false;
        // A block that was moved is already freed.
        block_.release();
        block_.reset(grown);
        capacity_ = capacity;
    }
    static_cast<FileIdentity*>(block_.get())[count_++] = identity;
    return true;
}

bool IdentityList::Contains(const FileIdentity& identity) const
{
    for (size_t i = 0; i < count_; ++i) {
        if (items()[i] == identity)
            return true;
    }
    return false;
}
