#include "HeldPath.h"

#include <wchar.h>

#include <utility>

#include "EntryAccess.h"

namespace {

// Listing is a right that takes part in sharing: while it is held, nobody can delete or
// rename the folder.
const DWORD kHoldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
const size_t kRootLength = 3; // "X:\"

} // namespace

HeldPath::Outcome HeldPath::HoldNext(const wchar_t* name, const wchar_t* path)
{
    UniqueHandle folder(count_ == 0 ? CreateFileW(path, kHoldAccess, kShareAllButDelete, nullptr,
                                                  OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS |
                                                      FILE_FLAG_OPEN_REPARSE_POINT,
                                                  nullptr)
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
    if (length <= kRootLength || length >= kPathCapacity || fullPath[1] != L':' ||
        fullPath[2] != L'\\')
        return Outcome::Missing;
    // "X:\a\b\c": the root "X:\" by its path, then "a" and "b" by name; "c" is the one named.
    wchar_t path[kPathCapacity];
    wmemcpy(names_, fullPath, length + 1);
    wmemcpy(path, fullPath, length + 1);
    path[kRootLength] = L'\0';
    Outcome outcome = HoldNext(path, path);
    path[kRootLength] = fullPath[kRootLength];
    for (size_t start = kRootLength; outcome == Outcome::Held;) {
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
