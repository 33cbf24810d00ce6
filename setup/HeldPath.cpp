#include "HeldPath.h"

#include <winternl.h>
#include <wchar.h>

#include <utility>

#include "EntryAccess.h"
#include "PathPrefixes.h"

namespace {

// Listing is a right that takes part in sharing: while it is held, nobody can delete or
// rename the folder.
const DWORD kHoldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// "\\?\Volume{GUID}\" and its terminator.
const DWORD kVolumeNameCapacity = 50;

const FILE_INFORMATION_CLASS kFileNameInformation = static_cast<FILE_INFORMATION_CLASS>(9);

// The name of a handle's object below its volume's root, as FileNameInformation gives it.
union NameInformation {
    struct {
        ULONG length; // in bytes
        wchar_t name[1];
    } name;
    BYTE bytes[sizeof(ULONG) + kPathCapacity * sizeof(wchar_t)];
};

// Whether the folder that `root` holds, opened as the drive root `rootPath` ("X:\"), is the
// root of a volume: a drive letter that names a folder (subst, DefineDosDeviceW, a mapped
// share) has no volume of its own, and its root's name is that folder's.
bool IsVolumeRoot(HANDLE root, const wchar_t* rootPath)
{
    wchar_t volume[kVolumeNameCapacity];
    if (!GetVolumeNameForVolumeMountPointW(rootPath, volume, kVolumeNameCapacity))
        return false;
    NameInformation information;
    IO_STATUS_BLOCK status;
    return NT_SUCCESS(NtQueryInformationFile(root, &status, &information, sizeof(information),
                                             kFileNameInformation)) &&
           information.name.length == sizeof(wchar_t) && information.name.name[0] == L'\\';
}

} // namespace

HeldPath::Outcome HeldPath::HoldNext(const wchar_t* name, const wchar_t* path)
{
    UniqueHandle folder(
        count_ == 0
            ? CreateFileW(path, kHoldAccess, kShareAllButDelete, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
            : OpenEntry(parent(), name, kHoldAccess, kShareAllButDelete));
    FileFacts facts;
    if (!folder || !ReadFileFacts(folder.get(), facts, FileFacts::kIndexAndAttributes) ||
        !(facts.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Outcome::Missing;
    // The name is read once the folder is held: some systems open what a link leads to
    // even when asked for the link itself.
    FileIdentity identity;
    if ((OwnAttributes(path, facts.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !ReadFileIdentity(folder.get(), identity) || !identities_.Add(identity))
        return Outcome::Refused;
    folders_[count_++] = std::move(folder);
    return Outcome::Held;
}

HeldPath::Outcome HeldPath::Hold(const wchar_t* fullPath)
{
    const size_t length = wcslen(fullPath);
    const size_t rootLength = RootLength(fullPath); // 3: "X:\"
    if (rootLength == 0 || length <= rootLength || length >= kPathCapacity)
        return Outcome::Missing;
    // "X:\a\b\c": the root "X:\" by its path, then "a" and "b" by name; "c" is the one named.
    wchar_t path[kPathCapacity];
    wmemcpy(names_, fullPath, length + 1);
    wmemcpy(path, fullPath, length + 1);
    path[rootLength] = L'\0';
    Outcome outcome = HoldNext(path, path);
    // A letter that names a folder would hide the folders above it from the checks.
    if (outcome == Outcome::Held && !IsVolumeRoot(folders_[0].get(), path))
        return Outcome::Refused;
    path[rootLength] = fullPath[rootLength];
    for (size_t start = rootLength; outcome == Outcome::Held;) {
        size_t end = start;
        while (names_[end] != L'\0' && names_[end] != L'\\')
            ++end;
        if (names_[end] == L'\0') {
            name_ = names_ + start;
            return Outcome::Held;
        }
        names_[end] = L'\0';
        path[end] = L'\0';
        outcome = HoldNext(names_ + start, path);
        path[end] = L'\\';
        start = end + 1;
    }
    return outcome;
}
