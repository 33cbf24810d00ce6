#include "FileIdentity.h"

namespace {

const size_t kFirstListCapacity = 64;

} // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}

bool ReadFileFacts(HANDLE handle, FileFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    facts.identity.volumeSerial = information.dwVolumeSerialNumber;
    facts.identity.indexHigh = information.nFileIndexHigh;
    facts.identity.indexLow = information.nFileIndexLow;
    facts.attributes = information.dwFileAttributes;
    facts.names = information.nNumberOfLinks;
    return true;
}

DWORD OwnAttributes(const wchar_t* path, const FileFacts& facts)
{
    const DWORD byName = GetFileAttributesW(path);
    if (byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT))
        return byName;
    return facts.attributes;
}

bool ReadFileIdentity(const wchar_t* path, FileIdentity& identity)
{
    // Only the attributes are asked for, and everything is shared: nobody is hindered.
    const UniqueHandle object(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (!object)
        return false;
    FileFacts facts;
    if (!ReadFileFacts(object.get(), facts))
        return false;
    identity = facts.identity;
    return true;
}

bool IdentityList::Add(const FileIdentity& identity)
{
    if (Contains(identity))
        return true;
    if (count_ == capacity_) {
        const size_t capacity = capacity_ ? capacity_ * 2 : kFirstListCapacity;
        const SIZE_T bytes = capacity * sizeof(FileIdentity);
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
