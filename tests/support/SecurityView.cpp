#include "SecurityView.h"

#include <sddl.h>

#include <stdexcept>

#include "ExtraOwners.h"
#include "UniqueResource.h"

namespace {

union TokenUserBuffer {
    TOKEN_USER user;
    BYTE bytes[4096];
};

PSID ReadTokenUser(TokenUserBuffer& buffer)
{
    UniqueHandle token;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
        !GetTokenInformation(token.get(), TokenUser, &buffer, sizeof(buffer), &size))
        throw std::runtime_error("cannot read the token user");
    return buffer.user.User.Sid;
}

} // namespace

std::wstring SidString(PSID sid)
{
    UniqueLocalBlock<LPWSTR> text;
    if (!sid || !ConvertSidToStringSidW(sid, text.put()))
        return std::wstring();
    return text.get();
}

DWORD DescriptorView::AllowedMask(const std::wstring& sid) const
{
    DWORD mask = 0;
    for (const AceView& ace : aces) {
        if (ace.type == ACCESS_ALLOWED_ACE_TYPE && ace.sid == sid)
            mask |= ace.mask;
    }
    return mask;
}

DescriptorView ReadDescriptor(const std::wstring& path)
{
    const SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DescriptorView view;
    std::vector<BYTE> buffer(65536);
    DWORD needed = 0;
    if (!GetFileSecurityW(path.c_str(), what, buffer.data(), static_cast<DWORD>(buffer.size()),
                          &needed))
        return view;
    const PSECURITY_DESCRIPTOR descriptor = buffer.data();
    view.read = true;

    PSID sid = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(descriptor, &sid, &defaulted))
        view.owner = SidString(sid);
    if (GetSecurityDescriptorGroup(descriptor, &sid, &defaulted))
        view.group = SidString(sid);
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &view.control, &revision);

    BOOL present = FALSE;
    PACL acl = nullptr;
    if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present) {
        view.daclPresent = true;
        if (acl) {
            view.aclSize = acl->AclSize;
            for (DWORD i = 0; i < acl->AceCount; ++i) {
                void* entry = nullptr;
                if (!GetAce(acl, i, &entry))
                    break;
                const auto* header = static_cast<ACE_HEADER*>(entry);
                AceView ace;
                ace.type = header->AceType;
                ace.flags = header->AceFlags;
                if (header->AceType == ACCESS_ALLOWED_ACE_TYPE ||
                    header->AceType == ACCESS_DENIED_ACE_TYPE) {
                    // Both kinds share the layout: header, mask, SID.
                    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
                    ace.mask = allowed->Mask;
                    ace.sid = SidString(const_cast<DWORD*>(&allowed->SidStart));
                }
                view.aces.push_back(ace);
            }
        }
    }

    UniqueLocalBlock<LPWSTR> sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what,
                                                             sddl.put(), nullptr))
        view.sddl = sddl.get();
    return view;
}

std::wstring TokenUserSid()
{
    TokenUserBuffer buffer;
    return SidString(ReadTokenUser(buffer));
}

std::wstring TokenUserAccount()
{
    TokenUserBuffer buffer;
    wchar_t name[256];
    DWORD nameLength = ARRAYSIZE(name);
    wchar_t domain[256];
    DWORD domainLength = ARRAYSIZE(domain);
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, ReadTokenUser(buffer), name, &nameLength, domain, &domainLength,
                           &use))
        throw std::runtime_error("cannot look up the token user");
    return std::wstring(domain) + L"\\" + name;
}
