// TakeOwnership and GrantAccess on real objects of the test prefix.
//
// Wine keeps no security descriptor for a file: it maps a DACL to the file's Unix mode
// bits and reads back a DACL built from them (the owning user, SYSTEM, and Everyone for
// the "other" bits), and it reports an owner change as done without keeping it. A named
// pipe keeps its whole descriptor, and SetFileSecurityW reaches it by its path as it
// reaches a file, so the exact owner and DACL written are read back from a pipe; on files
// the tests check what the mode bits keep.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <stdexcept>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "ExtraOwners.h"
#include "OwnershipAccess.h"
#include "ScratchFiles.h"
#include "SecurityView.h"
#include "TokenPrivileges.h"
#include "UniqueResource.h"

namespace {

const wchar_t kEveryone[] = L"S-1-1-0";
const wchar_t kAdministrators[] = L"S-1-5-32-544";
const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kMissingPath[] = L"C:\\kit-tests\\no such folder\\no such file.txt";

// A named pipe whose instances wait for clients: every open by path (SetFileSecurityW,
// GetFileSecurityW) takes one. It is created with a known owner, group and DACL.
class ScopedPipe {
  public:
    ScopedPipe(const std::wstring& name, const wchar_t* sddl) : path_(L"\\\\.\\pipe\\kit-" + name)
    {
        UniqueLocalBlock<PSECURITY_DESCRIPTOR> descriptor;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                  descriptor.put(), nullptr))
            throw std::runtime_error("bad descriptor");
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
        for (auto& instance : instances_) {
            HANDLE pipe = CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                           PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &attributes);
            if (pipe != INVALID_HANDLE_VALUE)
                instance.reset(pipe);
        }
        if (!instances_[0])
            throw std::runtime_error("cannot create a pipe");
    }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
    UniqueHandle instances_[16];
};

const wchar_t kPipeDescriptor[] = L"O:BAG:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)";

// A file in a scratch folder of its own, which goes with the object.
struct TestFile {
    explicit TestFile(const std::wstring& name)
        : folder(L"ownership-" + name), path(folder.path() + L"\\file.txt")
    {
        WriteTextFile(path, "content");
    }
    const ScratchFolder folder;
    const std::wstring path;
};

// --- Owner -------------------------------------------------------------------------

TEST(TakeOwnership, MakesTheTokenUserTheOwnerAndLeavesGroupAndDaclAlone)
{
    ScopedPipe pipe(L"take-ownership", kPipeDescriptor);
    const DescriptorView before = ReadDescriptor(pipe.path());
    ASSERT_TRUE(before.read);
    ASSERT_EQ(kAdministrators, before.owner);

    EXPECT_EQ(1, TakeOwnership(pipe.path().c_str()));

    const DescriptorView after = ReadDescriptor(pipe.path());
    EXPECT_EQ(TokenUserSid(), after.owner) << "the token's user, not its default owner";
    EXPECT_EQ(before.group, after.group);
    EXPECT_EQ(before.control, after.control);
    EXPECT_EQ(before.sddl.substr(before.sddl.find(L"D:")),
              after.sddl.substr(after.sddl.find(L"D:")));
}

TEST(TakeOwnership, OnAFileReportsSuccessAndTheOwnerReadsAsTheTokenUser)
{
    // Wine reports every file as owned by the token user, before as after: that the owner
    // changed cannot be seen on a file here (the pipe test above shows it).
    const TestFile file(L"file-owner");
    const DescriptorView before = ReadDescriptor(file.path);
    EXPECT_EQ(1, TakeOwnership(file.path.c_str()));
    const DescriptorView after = ReadDescriptor(file.path);
    EXPECT_EQ(TokenUserSid(), after.owner);
    EXPECT_EQ(before.sddl, after.sddl) << "the DACL (the mode bits) is untouched";
}

// --- Privileges --------------------------------------------------------------------

struct PrivilegeState {
    unsigned enabled = 0;
    bool takeOwnershipEnabled = false;
};

PrivilegeState ReadPrivileges()
{
    UniqueHandle token;
    std::vector<LUID> enabled;
    LUID takeOwnership = {};
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
        !ReadEnabledPrivileges(token.get(), enabled) ||
        !LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &takeOwnership))
        throw std::runtime_error("cannot read the token's privileges");
    PrivilegeState state;
    state.enabled = static_cast<unsigned>(enabled.size());
    for (const LUID& luid : enabled) {
        if (luid.LowPart == takeOwnership.LowPart && luid.HighPart == takeOwnership.HighPart)
            state.takeOwnershipEnabled = true;
    }
    return state;
}

void EnablePrivilege(const wchar_t* name)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put()) ||
        !SetTokenPrivilege(token.get(), name, SE_PRIVILEGE_ENABLED))
        throw std::runtime_error("cannot enable a privilege");
}

TEST(TakeOwnership, FailureDisablesEveryPrivilegeAndSuccessEnablesTakeOwnershipAlone)
{
    EnablePrivilege(L"SeBackupPrivilege");
    EnablePrivilege(L"SeRestorePrivilege");
    ASSERT_GE(ReadPrivileges().enabled, 2u);

    // A path that does not exist: the privilege is enabled, the write fails.
    EXPECT_EQ(0, TakeOwnership(kMissingPath));
    EXPECT_EQ(0u, ReadPrivileges().enabled) << "every privilege of the token, not only one";

    const TestFile file(L"privileges");
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(1, TakeOwnership(file.path.c_str()));
        const PrivilegeState state = ReadPrivileges();
        EXPECT_TRUE(state.takeOwnershipEnabled);
        EXPECT_EQ(1u, state.enabled) << "the others stay disabled";
    }
}

TEST(TakeOwnership, TokenWithoutThePrivilegeFailsAndDisablesEveryPrivilege)
{
    // The probe removes SeTakeOwnershipPrivilege from its own token, as a process that is
    // not elevated lacks it, and then calls TakeOwnership on the pipe.
    ScopedPipe pipe(L"not-elevated", kPipeDescriptor);
    const CapturedRun run =
        RunCaptured(L"\"" + StandInExe(L"OwnershipProbe.exe") + L"\" " + pipe.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_EQ(3u, run.lines.size());
    EXPECT_NE(L"enabled before 0\n", run.lines[0]) << "some privileges were enabled before";
    EXPECT_EQ(L"TakeOwnership 0\n", run.lines[1]);
    EXPECT_EQ(L"enabled after 0\n", run.lines[2]);
    EXPECT_EQ(kAdministrators, ReadDescriptor(pipe.path()).owner) << "owner unchanged";
}

// --- DACL --------------------------------------------------------------------------

struct GrantCase {
    const wchar_t* account; // empty: this process's token user as "domain\name"
    const wchar_t* sid;     // empty: the token user's SID
    DWORD mask;
};

class GrantAccessOnPipe : public testing::TestWithParam<GrantCase> {};

TEST_P(GrantAccessOnPipe, WritesExactlyOneAllowedEntryForTheAccountAndNothingElse)
{
    const GrantCase& grant = GetParam();
    const std::wstring account = *grant.account ? grant.account : TokenUserAccount();
    const std::wstring sid = *grant.sid ? grant.sid : TokenUserSid();
    ScopedPipe pipe(L"grant", kPipeDescriptor);
    const DescriptorView before = ReadDescriptor(pipe.path());

    EXPECT_EQ(1, GrantAccess(pipe.path().c_str(), account.c_str(), grant.mask));

    const DescriptorView after = ReadDescriptor(pipe.path());
    ASSERT_TRUE(after.daclPresent);
    ASSERT_EQ(1u, after.aces.size()) << after.sddl;
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, after.aces[0].type);
    EXPECT_EQ(0, after.aces[0].flags) << "no inheritance flags";
    EXPECT_EQ(grant.mask, after.aces[0].mask) << "the mask as given, generic rights unmapped";
    EXPECT_EQ(sid, after.aces[0].sid);
    UniqueLocalBlock<PSID> parsed;
    ASSERT_TRUE(ConvertStringSidToSidW(sid.c_str(), parsed.put()));
    EXPECT_EQ(GetLengthSid(parsed.get()) + 16, after.aclSize) << "room for exactly one entry";
    EXPECT_FALSE(after.control & SE_DACL_PROTECTED);
    EXPECT_FALSE(after.control & SE_DACL_DEFAULTED);
    EXPECT_FALSE(after.control & SE_DACL_AUTO_INHERIT_REQ);
    EXPECT_FALSE(after.control & SE_DACL_AUTO_INHERITED);
    EXPECT_EQ(before.owner, after.owner);
    EXPECT_EQ(before.group, after.group);
}

INSTANTIATE_TEST_SUITE_P(Accounts, GrantAccessOnPipe,
                         testing::Values(GrantCase{L"Everyone", kEveryone, GENERIC_ALL},
                                         GrantCase{L"", L"", GENERIC_ALL},
                                         GrantCase{L"Administrators", kAdministrators,
                                                   GENERIC_READ | GENERIC_EXECUTE},
                                         GrantCase{L"SYSTEM", kSystem, FILE_ALL_ACCESS}));

TEST(GrantAccess, UnknownAccountReturnsZeroAndLeavesTheDaclAlone)
{
    ScopedPipe pipe(L"unknown-account", kPipeDescriptor);
    const TestFile file(L"unknown-account");
    for (const std::wstring& path : {pipe.path(), file.path}) {
        const DescriptorView before = ReadDescriptor(path);
        ASSERT_TRUE(before.read);
        EXPECT_EQ(0, GrantAccess(path.c_str(), L"Kit No Such Account", GENERIC_ALL));
        EXPECT_EQ(before.sddl, ReadDescriptor(path).sddl) << path;
    }
}

TEST(OwnershipAndAccess, MissingPathReturnsZero)
{
    EXPECT_EQ(0, TakeOwnership(kMissingPath));
    EXPECT_EQ(0, GrantAccess(kMissingPath, L"Everyone", GENERIC_ALL));
    EXPECT_EQ(0, GrantAccess(kMissingPath, TokenUserAccount().c_str(), GENERIC_ALL));
}

// What a file keeps of a new DACL: the access of "other" users (Everyone) in its mode
// bits.
struct FileGrantCase {
    const wchar_t* account; // empty: this process's token user
    bool everyoneMayWrite;
};

class GrantAccessOnFile : public testing::TestWithParam<FileGrantCase> {};

TEST_P(GrantAccessOnFile, EveryoneKeepsOnlyWhatTheEntryGives)
{
    const std::wstring account = *GetParam().account ? GetParam().account : TokenUserAccount();
    const TestFile file(L"file-dacl");
    // A new file may be read, not written, by every user: Wine makes it with mode 644.
    const DWORD everyoneBefore = ReadDescriptor(file.path).AllowedMask(kEveryone);
    ASSERT_EQ(FILE_READ_DATA, everyoneBefore & (FILE_READ_DATA | FILE_WRITE_DATA));

    EXPECT_EQ(1, GrantAccess(file.path.c_str(), account.c_str(), GENERIC_ALL));

    const DescriptorView after = ReadDescriptor(file.path);
    const DWORD everyone = after.AllowedMask(kEveryone);
    if (GetParam().everyoneMayWrite) {
        EXPECT_EQ(FILE_GENERIC_WRITE & ~SYNCHRONIZE, everyone & FILE_GENERIC_WRITE & ~SYNCHRONIZE)
            << after.sddl;
    } else {
        EXPECT_EQ(0u, everyone) << "no access at all for other users: " << after.sddl;
        EXPECT_EQ(FILE_ALL_ACCESS, after.AllowedMask(TokenUserSid()) & FILE_ALL_ACCESS);
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, GrantAccessOnFile,
                         testing::Values(FileGrantCase{L"", false},
                                         FileGrantCase{L"Everyone", true}));

} // namespace
