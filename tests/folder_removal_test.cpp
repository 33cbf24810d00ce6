// RemoveFolder on real trees in the test prefix, run through a probe program as Setup runs
// it, so that its trace is read as a debugger reads it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "FolderRemoval.h"
#include "LongPaths.h"
#include "RemovalWatch.h"
#include "ScratchFiles.h"
#include "SecurityView.h"
#include "TraceLines.h"
#include "TreeListing.h"
#include "UniqueResource.h"
#include "UnixLinks.h"

namespace {

const wchar_t kEveryone[] = L"S-1-1-0";

CapturedRun RemoveWithProbe(const std::wstring& path)
{
    return RunCaptured(L"\"" + StandInExe(L"RemoveFolderProbe.exe") + L"\" " + path);
}

std::wstring IgnoreLine(const std::wstring& path)
{
    return L"RemoveFolder, ignore \"" + path + L"\" folder\n";
}

// A file named literally, as MakeFolder names folders.
void MakeFile(const std::wstring& path, DWORD attributes = 0)
{
    WriteTextFile(ExtendedPath(path), "text", attributes);
}

// --- A whole tree ------------------------------------------------------------------

TEST(RemoveFolder, RemovesWhatCanBeDeletedAndNeverGoesThroughALink)
{
    const ScratchFolder topFolder(L"removal");
    const ScratchFolder outsideFolder(L"removal-outside");
    const std::wstring& top = topFolder.path();
    const std::wstring& outside = outsideFolder.path();
    MakeFile(outside + L"\\kept.txt");
    MakeFolder(outside + L"\\sub");
    MakeFile(outside + L"\\sub\\kept too.txt", FILE_ATTRIBUTE_READONLY);

    MakeFile(top + L"\\plain.txt");
    MakeFile(top + L"\\read-only.txt", FILE_ATTRIBUTE_READONLY);
    MakeFolder(top + L"\\.settings");
    MakeFile(top + L"\\.settings\\settings.ini");
    // Path parsing strips trailing dots: "top\..." names top itself unless written
    // literally.
    MakeFolder(top + L"\\...");
    MakeFile(top + L"\\...\\inside dots.txt");
    MakeFolder(top + L"\\nested");
    MakeFolder(top + L"\\nested\\deeper");
    MakeFolder(top + L"\\nested\\deeper\\deepest");
    MakeFile(top + L"\\nested\\deeper\\deepest\\leaf.txt", FILE_ATTRIBUTE_READONLY);
    MakeFile(top + L"\\nested\\...", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(top + L"\\nested\\empty");
    MakeFolder(top + L"\\read-only folder");
    MakeFile(top + L"\\read-only folder\\note.txt");
    SetFileAttributesW((top + L"\\read-only folder").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(top.c_str(), FILE_ATTRIBUTE_READONLY);
    MakeFolder(top + L"\\links");
    MakeFolder(top + L"\\held");
    MakeFolder(top + L"\\held\\inner");
    const std::wstring held = top + L"\\held\\inner\\held.txt";
    MakeFile(held, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
              GetFileAttributesW(held.c_str()));
    ASSERT_NE(0u, ReadDescriptor(held).AllowedMask(kEveryone)) << "new files are readable by all";

    CapturedRun run;
    std::map<std::wstring, std::wstring> outsideBefore, outsideAfter;
    std::set<std::wstring> left;
    {
        const ScopedSymbolicLink link(top + L"\\links\\out", outside);
        outsideBefore = Snapshot(outside);
        // Held open without delete sharing, as by another program.
        UniqueHandle holder(CreateFileW(held.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());

        run = RemoveWithProbe(top);

        outsideAfter = Snapshot(outside);
        left = TreeBelow(top);
    }

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty()) << "nothing is traced";

    // The link's target, its contents, their attributes and descriptors are untouched.
    EXPECT_EQ(outsideBefore, outsideAfter);
    EXPECT_EQ(4u, outsideAfter.size()) << "the folder, two files and a subfolder";

    // What is left: the held file, its folders and the top folder. On Windows the link
    // goes; Wine's RemoveDirectoryW on a link to a folder that is not empty fails (145)
    // instead of removing the link, so there the link and its folder stay.
    if (left.erase(L"links\\out") == 1) {
        EXPECT_EQ(1u, left.erase(L"links"));
    }
    const std::set<std::wstring> expected = {L"held", L"held\\inner", L"held\\inner\\held.txt"};
    EXPECT_EQ(expected, left);

    // The held file lost only its read-only bit, and no longer allows every user anything.
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesW(held.c_str()));
    const DescriptorView heldSecurity = ReadDescriptor(held);
    EXPECT_EQ(0u, heldSecurity.AllowedMask(kEveryone)) << heldSecurity.sddl;
    EXPECT_EQ(FILE_ALL_ACCESS, heldSecurity.AllowedMask(TokenUserSid()) & FILE_ALL_ACCESS)
        << heldSecurity.sddl;
    // Its folders likewise.
    for (const wchar_t* folder : {L"", L"\\held", L"\\held\\inner"}) {
        const DescriptorView security = ReadDescriptor(top + folder);
        EXPECT_EQ(0u, security.AllowedMask(kEveryone)) << security.sddl;
    }
}

// Wine opens what a Linux link leads to even when asked for the link itself, and deletes
// through a link what it leads to: a link to an empty folder outside the tree must still
// leave that folder as it is. (A link to a file cannot be told from the file under Wine,
// by handle or by name, so it is handled as the file there; Windows shows it as a link on
// the handle.)
TEST(RemoveFolder, LinkToAnEmptyFolderOutsideLeavesThatFolder)
{
    const ScratchFolder topFolder(L"removal-followed");
    const ScratchFolder outsideFolder(L"removal-followed-outside");
    const std::wstring& top = topFolder.path();
    const std::wstring& outside = outsideFolder.path();
    MakeFolder(outside + L"\\empty");
    MakeFile(top + L"\\plain.txt");
    std::map<std::wstring, std::wstring> before, after;
    {
        const ScopedSymbolicLink link(top + L"\\link", outside + L"\\empty");
        before = Snapshot(outside);

        RemoveWithProbe(top);

        after = Snapshot(outside);
    }
    EXPECT_EQ(std::vector<std::wstring>{}, Differences(before, after));
    EXPECT_FALSE(PathExists(top + L"\\plain.txt"));
}

// --- Refused and processed paths ---------------------------------------------------

struct PathCase {
    const wchar_t* path; // environment references are expanded
    bool refused;
    bool stage; // the test makes the folder (and removes it afterwards)
};

class RemoveFolderPaths : public testing::TestWithParam<PathCase> {};

TEST_P(RemoveFolderPaths, AreRefusedWithOneTraceLineOrProcessed)
{
    const std::wstring path = ExpandedPath(GetParam().path);
    const std::wstring marker = path + L"\\kit-marker.txt";
    if (GetParam().stage)
        MakeFolder(path);
    const bool exists = PathExists(path);
    if (exists)
        WriteTextFile(marker, "marker");

    const CapturedRun run = RemoveWithProbe(path);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    if (GetParam().refused) {
        EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run));
        EXPECT_EQ(exists, PathExists(marker)) << "left untouched";
    } else {
        EXPECT_TRUE(run.lines.empty()) << "nothing is traced";
        EXPECT_FALSE(PathExists(path)) << "removed (or never there)";
    }
    DeleteFileW(marker.c_str());
    if (GetParam().stage)
        RemoveTree(path);
}

INSTANTIATE_TEST_SUITE_P(ShortPaths, RemoveFolderPaths,
                         testing::Values(PathCase{L"", true, false}, PathCase{L"C", true, false},
                                         PathCase{L"C:", true, false},
                                         PathCase{L"C:\\", true, false},
                                         // Four characters are enough.
                                         PathCase{L"C:\\a", false, true}));

INSTANTIATE_TEST_SUITE_P(
    SystemFolders, RemoveFolderPaths,
    testing::Values(PathCase{L"C:\\windows", true, false}, PathCase{L"c:\\WINDOWS\\", true, false},
                    PathCase{L"C:/Windows", true, false},
                    PathCase{L"C:\\kit-tests\\..\\windows", true, false},
                    PathCase{L"\\\\?\\C:\\windows", true, false},
                    PathCase{L"C:\\windows\\system32", true, false},
                    PathCase{L"C:\\windows\\syswow64", true, false},
                    PathCase{L"C:\\windows\\kit-inside", true, true},
                    PathCase{L"C:\\Program Files", true, false},
                    PathCase{L"C:\\Program Files (x86)\\", true, false},
                    PathCase{L"C:\\Program Files\\Common Files", true, false},
                    PathCase{L"C:\\Program Files (x86)\\Common Files", true, false},
                    PathCase{L"C:\\ProgramData", true, false}, PathCase{L"C:\\users", true, false},
                    PathCase{L"%USERPROFILE%", true, false},
                    PathCase{L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu", true, false},
                    PathCase{L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true,
                             false},
                    PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu", true, false},
                    PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\", true, false},
                    // Folders that hold one of them.
                    PathCase{L"C:\\ProgramData\\Microsoft", true, false},
                    PathCase{L"%USERPROFILE%\\AppData", true, false},
                    // Another user's profile.
                    PathCase{L"C:\\users\\kit-other-user", true, true}));

// A path that is not fully qualified would be resolved against the current folder.
INSTANTIATE_TEST_SUITE_P(RelativePaths, RemoveFolderPaths,
                         testing::Values(PathCase{L"kit-tests\\relative", true, false},
                                         PathCase{L"C:kit-tests\\relative", true, false},
                                         PathCase{L"\\kit-tests\\relative", true, false}));

// Spellings that path parsing reads otherwise than they look: no installation folder is
// written that way.
INSTANTIATE_TEST_SUITE_P(UnusualSpellings, RemoveFolderPaths,
                         testing::Values(PathCase{L"\\\\?\\C:\\kit-tests\\literal", true, false},
                                         PathCase{L"\\\\.\\C:\\kit-tests\\device", true, false},
                                         PathCase{L"//?/C:/kit-tests/literal", true, false},
                                         // Opening it would sign in to whatever server it names.
                                         PathCase{L"\\\\kit-no-such-host\\share\\folder", true,
                                                  false},
                                         PathCase{L"C:\\kit-tests\\stream:name", true, false},
                                         PathCase{L"C:\\windows::$INDEX_ALLOCATION", true, false},
                                         PathCase{L"C:\\kit-tests\\trailing dot.", true, false},
                                         PathCase{L"C:\\kit-tests\\trailing blank ", true, false},
                                         PathCase{L"C:\\kit-tests\\dot.\\inside", true, false}));

INSTANTIATE_TEST_SUITE_P(
    OrdinaryFolders, RemoveFolderPaths,
    testing::Values(PathCase{L"C:\\kit-tests\\no such folder", false, false},
                    PathCase{L"C:\\Program Files\\Kit Removal Test", false, true},
                    PathCase{L"C:\\ProgramData\\Kit Removal Test", false, true},
                    PathCase{L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Kit Test",
                             false, true},
                    // A name that merely begins like the Windows folder's.
                    PathCase{L"C:\\windows-kit", false, true}));

TEST(RemoveFolder, FolderReachedThroughALinkIsRefused)
{
    // The link could lead anywhere, a system folder included: neither it nor anything
    // reached through it is touched.
    const ScratchFolder scratchFolder(L"removal-link-top");
    const std::wstring& scratch = scratchFolder.path();
    const std::wstring outside = scratch + L"\\outside";
    MakeFolder(outside);
    MakeFolder(outside + L"\\sub");
    WriteTextFile(outside + L"\\sub\\kept.txt", "kept");
    {
        const ScopedSymbolicLink link(scratch + L"\\link", outside);
        for (const std::wstring& path : {scratch + L"\\link", scratch + L"\\link\\sub"}) {
            const CapturedRun run = RemoveWithProbe(path);
            EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
            EXPECT_TRUE(PathExists(outside + L"\\sub\\kept.txt")) << path;
        }
    }
}

TEST(RemoveFolder, ShortNameOfASystemFolderIsRefused)
{
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(L"C:\\Program Files", shortName, MAX_PATH));
    ASSERT_NE(std::wstring(L"C:\\Program Files"), shortName);
    const CapturedRun run = RemoveWithProbe(shortName);
    EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(shortName)}, KestruneLines(run));
}

TEST(RemoveFolder, RootOfAnyDriveIsRefusedHoweverItIsWritten)
{
    // Drive K: is a scratch folder here, so that nothing of value is at stake.
    const ScratchFolder rootFolder(L"drive-k");
    const std::wstring& root = rootFolder.path();
    WriteTextFile(root + L"\\kept.txt", "kept");
    {
        const ScopedDeviceName drive = ScopedDeviceName::DriveLetter(L'K', root);
        for (const wchar_t* path : {L"K:\\.", L"K:\\\\", L"K:\\kit\\.."}) {
            const CapturedRun run = RemoveWithProbe(path);
            EXPECT_EQ(std::vector<std::wstring>{IgnoreLine(path)}, KestruneLines(run)) << path;
            EXPECT_TRUE(PathExists(root + L"\\kept.txt")) << path;
        }
    }
}

// --- Other names of a file ---------------------------------------------------------

TEST(RemoveFolder, FileWithANameOutsideTheTreeKeepsItsAttributesOwnerAndDacl)
{
    // Attributes, owner and DACL belong to the file, not to one of its names: changing them
    // through the name in the tree would change the file outside too.
    for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_NORMAL), DWORD(FILE_ATTRIBUTE_READONLY)}) {
        const ScratchFolder topFolder(L"removal-hard-link");
        const ScratchFolder outsideFolder(L"removal-hard-link-outside");
        const std::wstring& top = topFolder.path();
        const std::wstring& outside = outsideFolder.path();
        WriteTextFile(outside + L"\\shared.txt", "shared");
        SetFileAttributesW((outside + L"\\shared.txt").c_str(), attributes);
        MakeFile(top + L"\\plain.txt");
        const std::wstring name = top + L"\\shared.txt";
        std::map<std::wstring, std::wstring> before, after;
        bool nameLeft = false;
        {
            const ScopedHardLink link(name, outside + L"\\shared.txt");
            before = Snapshot(outside);
            RemoveWithProbe(top);
            after = Snapshot(outside);
            nameLeft = PathExists(name);
        }
        EXPECT_EQ(std::vector<std::wstring>{}, Differences(before, after))
            << "attributes " << attributes;
        EXPECT_FALSE(PathExists(top + L"\\plain.txt"));
        // A read-only file cannot lose a name without losing its read-only bit first.
        EXPECT_EQ(attributes == FILE_ATTRIBUTE_READONLY, nameLeft) << "attributes " << attributes;
    }
}

// --- What another process does while the removal runs ---------------------------------
// Another process may rename an entry, put a link in its place or turn an empty folder into
// a link in place, at any moment. The tests make those moves at the worst moments, from
// inside the removal's own system calls (tests/support/RemovalWatch.h), and look at what
// lies outside the tree.

// Snapshots a folder outside the tree with some content of its own.
struct Outside {
    ScratchFolder scratch;
    const std::wstring& folder;
    std::map<std::wstring, std::wstring> before;

    explicit Outside(const std::wstring& name) : scratch(name), folder(scratch.path())
    {
        WriteTextFile(folder + L"\\kept.txt", "kept");
        MakeFolder(folder + L"\\sub");
        WriteTextFile(folder + L"\\sub\\kept too.txt", "kept");
        before = Snapshot(folder);
    }
    std::vector<std::wstring> Changes() const { return Differences(before, Snapshot(folder)); }
};

struct Swap {
    std::wstring entry;  // the entry to be swapped
    std::wstring target; // what the link put in its place leads to
    bool tried = false;
    bool moved = false; // the entry could be renamed
    std::unique_ptr<ScopedSymbolicLink> link;

    void Try()
    {
        if (tried)
            return;
        tried = true;
        moved = MoveFileW(entry.c_str(), (entry + L"-aside").c_str()) != FALSE;
        if (moved)
            link = std::make_unique<ScopedSymbolicLink>(entry, target);
    }
};

enum class SwapMoment {
    AfterListing,     // the entry is listed as a plain folder or file, then swapped
    BeforeOwnerChange // the entry was looked at and is about to get a new owner
};

struct SwapCase {
    const char* name;
    SwapMoment moment;
    bool folder; // the swapped entry is a folder (else a file)
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class RemoveFolderSwaps : public testing::TestWithParam<SwapCase> {};

TEST_P(RemoveFolderSwaps, NeverReachOutsideTheTree)
{
    const SwapCase& c = GetParam();
    const ScratchFolder topFolder(L"removal-swap");
    const std::wstring& top = topFolder.path();
    const Outside outside(L"removal-swap-outside");
    MakeFile(top + L"\\before.txt");
    Swap swap;
    if (c.folder) {
        swap.entry = top + L"\\swapped";
        swap.target = outside.folder;
        MakeFolder(swap.entry);
        MakeFile(swap.entry + L"\\inside.txt");
    } else {
        swap.entry = top + L"\\swapped.txt";
        swap.target = outside.folder + L"\\kept.txt";
        MakeFile(swap.entry);
    }
    const std::wstring name = swap.entry.substr(swap.entry.rfind(L'\\') + 1);
    const ObjectKey key = KeyOf(swap.entry);

    RemovalMoments moments;
    if (c.moment == SwapMoment::AfterListing) {
        moments.listed = [&](const std::wstring& listed) {
            if (listed == name)
                swap.Try();
        };
    } else {
        moments.security = [&](HANDLE object, SECURITY_INFORMATION) {
            if (KeyOf(object) == key)
                swap.Try();
        };
    }
    {
        const ScopedRemovalWatch watch(moments);
        RemoveFolder(top.c_str());
    }
    const std::vector<std::wstring> changes = outside.Changes();
    swap.link.reset();

    EXPECT_TRUE(swap.tried);
    EXPECT_EQ(std::vector<std::wstring>{}, changes);
    // Once looked at, an entry is held in place until it is removed.
    if (c.moment == SwapMoment::BeforeOwnerChange) {
        EXPECT_FALSE(swap.moved);
    }
    EXPECT_FALSE(PathExists(top + L"\\before.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveFolderSwaps,
    // Wine shows a link to a file as the file itself, by handle and by name alike, so a
    // file swapped for a link after it was listed cannot be told from it here (Windows shows
    // the link on the handle); once held, a file cannot be swapped at all.
    testing::Values(SwapCase{"FolderAfterListing", SwapMoment::AfterListing, true},
                    SwapCase{"FolderBeforeOwnerChange", SwapMoment::BeforeOwnerChange, true},
                    SwapCase{"FileBeforeOwnerChange", SwapMoment::BeforeOwnerChange, false}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// A folder above the named one is reached through a link. Another process puts a plain
// folder in the link's place while the way is looked at, then, once it has passed, a link
// to anywhere: the way is held from its root, each folder by its name in the one above, so
// neither move can send the removal elsewhere.
TEST(RemoveFolder, FolderAboveSwappedAroundItsCheckNeverLeadsOutsideTheTree)
{
    const ScratchFolder scratchFolder(L"removal-above");
    const std::wstring& scratch = scratchFolder.path();
    // Stands for the Windows folder: "victim\app" for "C:\Windows\System32".
    const Outside victim(L"removal-above-victim");
    MakeFolder(victim.folder + L"\\app");
    MakeFile(victim.folder + L"\\app\\kept.txt");
    const std::wstring above = scratch + L"\\above";
    const std::wstring held = scratch + L"\\held";
    MakeFolder(held);
    MakeFolder(held + L"\\app");
    MakeFile(held + L"\\app\\decoy.txt");
    auto link = std::make_unique<ScopedSymbolicLink>(above, held);
    const auto victimBefore = Snapshot(victim.folder);
    bool plain = false;   // a plain folder stood there while the way was looked at
    bool swapped = false; // the link to the victim stood there when the listing began

    RemovalMoments moments;
    moments.open = [&](const std::wstring& name, ACCESS_MASK) {
        if (name == L"above" && !plain) {
            link.reset();
            plain = CreateDirectoryW(above.c_str(), nullptr) != FALSE;
        }
        return true;
    };
    moments.list = [&](HANDLE) {
        if (plain && !swapped && RemoveDirectoryW(above.c_str())) {
            link = std::make_unique<ScopedSymbolicLink>(above, victim.folder);
            swapped = true;
        }
    };
    {
        const ScopedRemovalWatch watch(moments);
        RemoveFolder((above + L"\\app").c_str());
    }
    const auto victimAfter = Snapshot(victim.folder);
    link.reset();

    EXPECT_TRUE(plain) << "the way was looked at";
    EXPECT_EQ(std::vector<std::wstring>{}, Differences(victimBefore, victimAfter));
    RemoveDirectoryW(above.c_str());
}

// Holding a folder without delete sharing stops renames, not a reparse point: on Windows
// whoever may write to an empty folder can make it a junction while it is held (no delete
// access, no rename). Here Wine's Linux side does it. Whatever the folder's name then leads
// to, the changes made through handles reach only the folder that was held.

struct TurnCase {
    const char* name;
    bool top; // the named folder itself (else an empty folder inside it)
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

class RemoveFolderTurns : public testing::TestWithParam<TurnCase> {};

TEST_P(RemoveFolderTurns, NeverReachOutsideTheTree)
{
    const TurnCase& c = GetParam();
    // A link left dangling goes a little later: each case has folders of its own.
    const std::wstring suffix = c.top ? L"-top" : L"-inner";
    const ScratchFolder topFolder(L"removal-turn" + suffix);
    const std::wstring& top = topFolder.path();
    const Outside victim(L"removal-turn-victim" + suffix);
    std::wstring folder = top;
    if (!c.top) {
        MakeFile(top + L"\\before.txt");
        folder = top + L"\\empty";
        MakeFolder(folder);
    }
    const ObjectKey key = KeyOf(folder);
    std::unique_ptr<ScopedFolderTurnedLink> turned;
    const auto turn = [&](HANDLE object) {
        if (!turned && KeyOf(object) == key)
            turned = std::make_unique<ScopedFolderTurnedLink>(folder, victim.folder);
    };

    RemovalMoments moments;
    if (c.top)
        moments.list = turn;
    else
        moments.security = [&](HANDLE object, SECURITY_INFORMATION) { turn(object); };
    {
        const ScopedRemovalWatch watch(moments);
        RemoveFolder(top.c_str());
    }
    const std::vector<std::wstring> changes = victim.Changes();
    const bool wasTurned = turned != nullptr;
    turned.reset();

    EXPECT_TRUE(wasTurned);
    EXPECT_EQ(std::vector<std::wstring>{}, changes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveFolderTurns,
                         testing::Values(TurnCase{"NamedFolderBeforeListing", true},
                                         TurnCase{"InnerFolderBeforeOwnerChange", false}),
                         [](const testing::TestParamInfo<TurnCase>& info) {
                             return std::string(info.param.name);
                         });

// A link in the tree is deleted by its whole path once its hold is closed. Its folder is
// still held, but holding stops neither the link's deletion by its owner nor, once the
// folder is empty, a reparse point set on the folder in place: the whole path then leads
// wherever the new junction points, and the deletion reaches a like-named entry there
// (Windows: an empty folder or a link for RemoveDirectoryW; any file for DeleteFileW on a
// file reparse point such as an AF_UNIX socket, which no privilege is needed for).
TEST(RemoveFolder, LinkDeletedByItsPathNeverReachesOutsideTheTree)
{
    const ScratchFolder topFolder(L"removal-link-path");
    const ScratchFolder decoyFolder(L"removal-link-path-decoy");
    // Stands for "C:\": "victim\Config.Msi" for an empty folder there.
    const ScratchFolder victimFolder(L"removal-link-path-victim");
    const std::wstring& top = topFolder.path();
    const std::wstring& decoy = decoyFolder.path();
    const std::wstring& victim = victimFolder.path();
    MakeFile(decoy + L"\\kept.txt");
    MakeFolder(victim + L"\\gate");
    const auto victimBefore = Snapshot(victim);
    const std::wstring folder = top + L"\\sub";
    MakeFolder(folder);
    auto link = std::make_unique<ScopedSymbolicLink>(folder + L"\\gate", decoy);
    std::unique_ptr<ScopedFolderTurnedLink> turned;

    RemovalMoments moments;
    moments.removeByName = [&](const std::wstring& path) {
        if (turned || path != folder + L"\\gate")
            return;
        // The link's owner deletes it, and the folder, now empty, becomes a junction.
        link.reset();
        turned = std::make_unique<ScopedFolderTurnedLink>(folder, victim);
    };
    {
        const ScopedRemovalWatch watch(moments);
        RemoveFolder(top.c_str());
    }
    const auto victimAfter = Snapshot(victim);
    turned.reset();
    link.reset();

    EXPECT_EQ(std::vector<std::wstring>{}, Differences(victimBefore, victimAfter));
}

// --- An entry whose DACL refuses the administrator -----------------------------------------
// Its DACL keeps even an administrator from reading it, or from deleting it too, until it
// has been taken over. Wine, running as the Linux superuser, grants every open, so the
// refusal is staged on the removal's own opens; taking ownership needs no right the DACL
// grants, and the new owner may rewrite the DACL.

struct LockCase {
    const char* name;
    ACCESS_MASK refused; // until its DACL is replaced
    bool folder;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class RemoveFolderLocked : public testing::TestWithParam<LockCase> {};

TEST_P(RemoveFolderLocked, EntryIsTakenOverAndRemoved)
{
    const LockCase& c = GetParam();
    const ScratchFolder topFolder(L"removal-locked");
    const std::wstring& top = topFolder.path();
    const std::wstring name = c.folder ? L"locked" : L"locked.txt";
    const std::wstring locked = top + L"\\" + name;
    if (c.folder) {
        MakeFolder(locked);
        MakeFile(locked + L"\\inside.txt");
    } else {
        MakeFile(locked);
    }
    // The top folder stays: a marker that cannot be deleted keeps it.
    const std::wstring marker = top + L"\\held.txt";
    MakeFile(marker);
    const UniqueHandle holder(CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    const ObjectKey key = KeyOf(locked);
    bool opened = false; // its DACL has been replaced

    RemovalMoments moments;
    moments.open = [&](const std::wstring& opening, ACCESS_MASK access) {
        return opening != name || opened || !(access & c.refused);
    };
    moments.secured = [&](HANDLE object, SECURITY_INFORMATION what, bool written) {
        if (written && (what & DACL_SECURITY_INFORMATION) && KeyOf(object) == key)
            opened = true;
    };
    {
        const ScopedRemovalWatch watch(moments);
        RemoveFolder(top.c_str());
    }

    EXPECT_TRUE(opened);
    EXPECT_FALSE(PathExists(locked));
    EXPECT_TRUE(PathExists(marker));
}

const ACCESS_MASK kReading = FILE_READ_DATA | GENERIC_READ;
// In a folder that grants administrators no deleting of its entries.
const ACCESS_MASK kReadingAndDeleting = kReading | DELETE;

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveFolderLocked,
    testing::Values(LockCase{"FolderRefusingReading", kReading, true},
                    LockCase{"FileRefusingReading", kReading, false},
                    LockCase{"FolderRefusingReadingAndDeleting", kReadingAndDeleting, true},
                    LockCase{"FileRefusingReadingAndDeleting", kReadingAndDeleting, false}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// --- Long paths --------------------------------------------------------------------

// Appends folders below `path` until it is exactly `length` characters long.
std::wstring MakeFoldersUpTo(std::wstring path, size_t length)
{
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;
        // Leave no remainder too short for a name.
        const size_t name = room > 240 ? 200 : room;
        path += L"\\" + std::wstring(name, L'n');
        MakeFolder(path);
    }
    return path;
}

TEST(RemoveFolder, EntriesWhosePathWouldNotFitAreLeftWhole)
{
    const ScratchFolder topFolder(L"removal-long");
    const std::wstring& top = topFolder.path();
    // A folder of exactly 1023 characters: its search pattern does not fit, and cut short
    // it would name the folder itself.
    const std::wstring full = MakeFoldersUpTo(top, 1023);
    MakeFile(full + L"\\inside.txt");
    // Beside it, a file whose path is one character too long, and one that fits.
    const std::wstring parent = full.substr(0, full.rfind(L'\\'));
    const std::wstring tooLong = parent + L"\\" + std::wstring(1023 - parent.size(), L'f');
    ASSERT_EQ(1024u, tooLong.size());
    MakeFile(tooLong);
    const std::wstring fits = parent + L"\\" + std::wstring(1022 - parent.size(), L'g');
    MakeFile(fits);
    MakeFile(top + L"\\short.txt");

    const CapturedRun run = RemoveWithProbe(top);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(PathExists(ExtendedPath(full + L"\\inside.txt")));
    EXPECT_TRUE(PathExists(ExtendedPath(tooLong)));
    EXPECT_FALSE(PathExists(ExtendedPath(fits)));
    EXPECT_FALSE(PathExists(top + L"\\short.txt"));
}

TEST(RemoveFolder, DeepestTreeThatFitsIsRemovedWhole)
{
    // One-letter folders down to the longest path there is room for.
    const ScratchFolder topFolder(L"removal-deep");
    const std::wstring& top = topFolder.path();
    std::wstring path = top;
    // The deepest folder's search pattern ("\\*.*") must fit in 1023 characters too.
    while (path.size() + 2 + 4 <= 1023) {
        path += L"\\d";
        MakeFolder(path);
    }
    MakeFile(path + L"\\f", FILE_ATTRIBUTE_READONLY);

    const CapturedRun run = RemoveWithProbe(top);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_FALSE(PathExists(top));
}

} // namespace
