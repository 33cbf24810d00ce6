#include "HeldEntry.h"

#include "EntryAccess.h"

namespace {

// Listing (reading) and deleting are rights that take part in sharing: a hold with either
// keeps others from deleting or renaming the entry. The hold asks for every right that
// opening the entry up needs, and, where a DACL or another program refuses that, for what
// is granted; a change the hold may not make is made through a handle opened anew. A hold
// with only attribute rights keeps nobody from anything; every change still checks what
// it opens.
const DWORD kList = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
const DWORD kDelete = DELETE | FILE_READ_ATTRIBUTES;
const DWORD kListAndDelete = kList | kDelete;
const DWORD kEverything = kListAndDelete | FILE_WRITE_ATTRIBUTES | WRITE_OWNER | WRITE_DAC;
const DWORD kLook = FILE_READ_ATTRIBUTES;

} // namespace

bool HeldEntry::Open(DWORD access, DWORD share)
{
    hold_.reset();
    hold_.reset(OpenEntry(folder_, name_, access, share));
    if (!hold_)
        return false;
    if (!ReadFileFacts(hold_.get(), facts_)) {
        hold_.reset();
        return false;
    }
    // Read by name once the hold keeps the name in place.
    attributes_ = OwnAttributes(path_, facts_.attributes);
    holdsEntryItself_ = attributes_ == facts_.attributes;
    access_ = access;
    return true;
}

bool HeldEntry::OpenForListing()
{
    return Open(kEverything, kShareAllButDelete) || Open(kListAndDelete, kShareAllButDelete) ||
           Open(kList, kShareAllButDelete);
}

bool HeldEntry::Hold(HANDLE folder, const wchar_t* name, const wchar_t* path)
{
    folder_ = folder;
    name_ = name;
    path_ = path;
    return OpenForListing() || Open(kDelete, kShareAllButDelete) || Open(kLook, kShareAll);
}

bool HeldEntry::HoldToList(HANDLE folder, const wchar_t* name, const wchar_t* path)
{
    folder_ = folder;
    name_ = name;
    path_ = path;
    return OpenForListing();
}

bool HeldEntry::MakeListable()
{
    if (hold_ && (access_ & FILE_LIST_DIRECTORY))
        return true;
    const LARGE_INTEGER held = facts_.index;
    // Its own hold may keep the new one from opening; the check below shows whether the
    // name still opens the same folder.
    hold_.reset();
    if (!OpenForListing())
        return false;
    if (IsLink() || !IsFolder() || facts_.index.QuadPart != held.QuadPart) {
        hold_.reset();
        return false;
    }
    return true;
}

HANDLE HeldEntry::Reopen(DWORD access) const
{
    // Reading its attributes is granted wherever its folder may be listed.
    UniqueHandle object(OpenEntry(folder_, name_, access | FILE_READ_ATTRIBUTES, kShareAll));
    FileFacts facts;
    // The entry lies in a folder that is held, so its index names it on that volume.
    if (!object || !ReadFileFacts(object.get(), facts, FileFacts::kIndexAndAttributes) ||
        facts.index.QuadPart != facts_.index.QuadPart ||
        ((facts.attributes ^ facts_.attributes) & FILE_ATTRIBUTE_REPARSE_POINT))
        return INVALID_HANDLE_VALUE;
    return object.release();
}

HANDLE HeldEntry::HandleFor(DWORD access, UniqueHandle& reopened) const
{
    if (hold_ && (access_ & access) == access)
        return hold_.get();
    reopened.reset(Reopen(access));
    return reopened ? reopened.get() : nullptr;
}

bool HeldEntry::ClearReadOnly()
{
    if (!(attributes_ & FILE_ATTRIBUTE_READONLY))
        return true;
    UniqueHandle reopened;
    const HANDLE object = HandleFor(FILE_WRITE_ATTRIBUTES, reopened);
    if (!object || !SetAttributesThrough(object, attributes_ & ~FILE_ATTRIBUTE_READONLY))
        return false;
    attributes_ &= ~FILE_ATTRIBUTE_READONLY;
    return true;
}

bool HeldEntry::Delete()
{
    // The deletion is done when the last handle of the entry is closed; a hold that may
    // not delete keeps a new handle from opening.
    if (!(access_ & DELETE))
        hold_.reset();
    UniqueHandle reopened;
    const HANDLE object = HandleFor(DELETE, reopened);
    const bool deleted = object && DeleteThrough(object);
    hold_.reset();
    return deleted;
}

bool HeldEntry::Write(SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) const
{
    // The owner is written with the right that the take-ownership privilege grants, the
    // DACL with the right that the new owner has.
    const DWORD access = (what & OWNER_SECURITY_INFORMATION) ? WRITE_OWNER : WRITE_DAC;
    UniqueHandle reopened;
    const HANDLE object = HandleFor(access, reopened);
    return object && SetKernelObjectSecurity(object, what, descriptor);
}
