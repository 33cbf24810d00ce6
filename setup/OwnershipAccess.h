#pragma once
#include <windows.h>

// Opening up a file or folder of an earlier installation so that it can be deleted.

// Where a new owner or DACL is written: the object that a path names, or one that the
// caller holds and reopens for the right to write it.
class SecurityTarget {
  public:
    // Writes the parts `what` of `descriptor` to the object. False when that fails.
    virtual bool Write(SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) const = 0;

  protected:
    ~SecurityTarget() = default;
};

// Makes the user of the process token the owner of the file or folder at `path` (or of
// `target`), enabling SeTakeOwnershipPrivilege in the process token for it. Returns 1 when
// the owner was written, else 0. Once the token is open, a failure disables every
// privilege of the process token; nothing restores them.
int TakeOwnership(const wchar_t* path);
int TakeOwnership(const SecurityTarget& target);

// Replaces the DACL of the file or folder at `path` (or of `target`) by a single entry that
// allows `accountName` (as looked up on the local system) `accessMask`, taken as given: no
// generic rights are mapped. The owner, group and SACL stay as they are. Returns 1 when
// the DACL was written, else 0.
int GrantAccess(const wchar_t* path, const wchar_t* accountName, DWORD accessMask);
int GrantAccess(const SecurityTarget& target, const wchar_t* accountName, DWORD accessMask);

// Writes the account of the process token's user, the owner that TakeOwnership sets, as
// "domain\name" (the name alone for an account without a domain) into `account`, which
// holds `capacity` characters. False when the account has no name or it does not fit.
bool GetTokenUserAccount(wchar_t* account, size_t capacity);
