#include "OwnershipAccess.h"

#include "BoundedFormat.h"
#include "UniqueResource.h"

namespace {

// Room for a token's user information and for a SID looked up by name; far more than either
// takes.
const size_t kSidBufferBytes = 4096;
// An account's name and its domain's, as LookupAccountSidW gives them.
const DWORD kAccountNameCapacity = 256;
// The domain that LookupAccountNameW names beside the SID; only the SID is used.
const DWORD kLookupDomainCapacity = 1024;

// What the token's TokenUser information is read into; the SID lies inside it.
union TokenUserBuffer {
    TOKEN_USER user;
    BYTE bytes[kSidBufferBytes];
};

union SidBuffer {
    SID sid;
    BYTE bytes[kSidBufferBytes];
};

// The object that a path names.
class PathTarget : public SecurityTarget {
  public:
    explicit PathTarget(const wchar_t* path) : path_(path) {}
    bool Write(SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) const override
    {
        return SetFileSecurityW(path_, what, descriptor) != FALSE;
    }

  private:
    const wchar_t* path_;
};

// The steps of TakeOwnership that run with the token open; false at the first that
// fails.
bool WriteTokenUserAsOwner(HANDLE token, const SecurityTarget& target)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);

    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege",
                               &privileges.Privileges[0].Luid))
        return false;
    // A token that does not hold the privilege still gets a nonzero result; only the last
    // error (ERROR_NOT_ALL_ASSIGNED) tells.
    SetLastError(ERROR_SUCCESS);
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    if (GetLastError() != ERROR_SUCCESS)
        return false;

    // The owner is the token's user, not its default owner (often the Administrators
    // group for an elevated token).
    TokenUserBuffer tokenUser;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenUser, &tokenUser, sizeof(tokenUser), &size))
        return false;
    if (!SetSecurityDescriptorOwner(&descriptor, tokenUser.user.User.Sid, FALSE))
        return false;
    return target.Write(OWNER_SECURITY_INFORMATION, &descriptor);
}

} // namespace

int TakeOwnership(const wchar_t* path) { return TakeOwnership(PathTarget(path)); }

int TakeOwnership(const SecurityTarget& target)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ | TOKEN_ADJUST_PRIVILEGES, token.put()))
        return 0;
    if (WriteTokenUserAsOwner(token.get(), target))
        return 1;
    AdjustTokenPrivileges(token.get(), TRUE, nullptr, 0, nullptr, nullptr);
    return 0;
}

int GrantAccess(const wchar_t* path, const wchar_t* accountName, DWORD accessMask)
{
    return GrantAccess(PathTarget(path), accountName, accessMask);
}

int GrantAccess(const SecurityTarget& target, const wchar_t* accountName, DWORD accessMask)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);

    SidBuffer account;
    DWORD sidSize = sizeof(account);
    wchar_t domain[kLookupDomainCapacity];
    DWORD domainLength = ARRAYSIZE(domain);
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, accountName, &account, &sidSize, domain, &domainLength, &use))
        return 0;

    // Room for exactly one entry: the ACL header (8 bytes), the entry's header and mask
    // (8 bytes) and the SID.
    const DWORD aclSize = GetLengthSid(&account.sid) + 16;
    UniqueHeapBlock aclBlock(HeapAlloc(GetProcessHeap(), 0, aclSize));
    if (!aclBlock)
        return 0;
    PACL acl = static_cast<PACL>(aclBlock.get());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, accessMask, &account.sid) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !target.Write(DACL_SECURITY_INFORMATION, &descriptor))
        return 0;
    return 1;
}

bool GetTokenUserAccount(wchar_t* account, size_t capacity)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return false;
    TokenUserBuffer tokenUser;
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, &tokenUser, sizeof(tokenUser), &size))
        return false;
    wchar_t name[kAccountNameCapacity] = {};
    DWORD nameLength = ARRAYSIZE(name);
    wchar_t domain[kAccountNameCapacity] = {};
    DWORD domainLength = ARRAYSIZE(domain);
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, tokenUser.user.User.Sid, name, &nameLength, domain,
                           &domainLength, &use) ||
        name[0] == L'\0')
        return false;
    // Qualified, so that a later lookup by name cannot find a like-named account of
    // another domain.
    if (domain[0] == L'\0')
        return FormatBounded(account, capacity, L"%s", name);
    return FormatBounded(account, capacity, L"%s\\%s", domain, name);
}
