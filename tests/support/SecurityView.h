#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The security of files and other objects as the system reports it, in a form that
// tests compare easily. SIDs are given in their string form ("S-1-1-0").

struct AceView {
    BYTE type = 0;
    BYTE flags = 0;
    DWORD mask = 0;
    std::wstring sid;
};

struct DescriptorView {
    bool read = false; // GetFileSecurityW succeeded
    std::wstring owner;
    std::wstring group;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    bool daclPresent = false;
    WORD aclSize = 0;
    std::vector<AceView> aces;
    std::wstring sddl; // owner, group and DACL, for comparisons and messages

    // The access that access-allowed entries give `sid`, all entries together.
    DWORD AllowedMask(const std::wstring& sid) const;
};

// Owner, group and DACL of the object that `path` names.
DescriptorView ReadDescriptor(const std::wstring& path);

// This process's token user: its SID and its account as "domain\name".
std::wstring TokenUserSid();
std::wstring TokenUserAccount();

std::wstring SidString(PSID sid);
