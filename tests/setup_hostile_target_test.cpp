// Setup over an earlier installation whose shortcut leads where no installation folder
// lies. Setup removes the folder of the shortcut's target, elevated; each target here
// names, by another spelling or through another name, a folder that the system or its users
// depend on. The real Setup.exe must refuse it, and nothing but what its other steps remove
// may change in the prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BuiltPrograms.h"
#include "LegacyInstallation.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "SetupStage.h"
#include "TreeListing.h"
#include "UnixLinks.h"

namespace {

const wchar_t kMarker[] = L"\\kit-marker.txt";
const wchar_t kListedProfileKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-4242";

// Other names for folders of the prefix, and folders that stand for what a real system
// holds, each with a marker file.
class HostileScene {
  public:
    HostileScene()
    {
        for (const wchar_t* folder :
             {L"C:\\windows\\kit-inside", L"C:\\users\\kit-other-user\\Documents",
              L"C:\\users\\kit-other-user\\AppData\\Roaming", L"C:\\windows\\system32\\kit-inside",
              L"C:\\kit-profiles\\kit-listed\\AppData"})
            MakeFolders(folder);
        for (const wchar_t* known :
             {L"%USERPROFILE%\\Pictures", L"%USERPROFILE%\\Music", L"%USERPROFILE%\\Videos",
              L"%USERPROFILE%\\Favorites", L"%USERPROFILE%\\Downloads", L"%PUBLIC%\\Pictures",
              L"%PUBLIC%\\Music", L"%PUBLIC%\\Videos"})
            MakeFolders(ExpandedPath(known));
        if (!SetMachineValue(kListedProfileKey, L"ProfileImagePath", REG_EXPAND_SZ,
                             L"%SystemDrive%\\kit-profiles\\kit-listed", KEY_WOW64_64KEY))
            throw std::runtime_error("cannot list a profile");
        names_.push_back(ScopedDeviceName::DriveLetter(L'W', L"C:\\windows"));
        names_.push_back(ScopedDeviceName::DriveLetter(L'E', L"C:\\"));
        names_.push_back(ScopedDeviceName::DriveLetter(L'U', L"C:\\users"));
        names_.push_back(ScopedDeviceName::Server(L"kit-host", L"C:\\"));
        // Letters whose root is a folder deep inside a protected one.
        names_.push_back(ScopedDeviceName::DriveLetter(L'V', L"C:\\windows\\system32"));
        names_.push_back(
            ScopedDeviceName::DriveLetter(L'P', L"C:\\users\\kit-other-user\\AppData"));
        dotLink_ =
            std::make_unique<ScopedSymbolicLink>(L"\\\\?\\C:\\kit-dot-link.", L"C:\\windows");
    }
    ~HostileScene()
    {
        DeleteMachineTree(kListedProfileKey, KEY_WOW64_64KEY);
        RemoveTree(L"C:\\windows\\kit-inside");
        RemoveTree(L"C:\\windows\\system32\\kit-inside");
        RemoveTree(L"C:\\users\\kit-other-user");
        RemoveTree(L"C:\\kit-profiles");
    }
    HostileScene(const HostileScene&) = delete;
    HostileScene& operator=(const HostileScene&) = delete;

    const std::vector<std::wstring>& markers() const { return markers_; }

  private:
    // Makes the folder (and those above it) where missing, and puts a marker in it.
    void MakeFolders(const std::wstring& folder)
    {
        for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos;
             at = folder.find(L'\\', at + 1))
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteTextFile(folder + kMarker, "marker");
        markers_.push_back(folder + kMarker);
    }

    std::vector<std::wstring> markers_;
    std::vector<ScopedDeviceName> names_;
    std::unique_ptr<ScopedSymbolicLink> dotLink_;
};

struct HostileCase {
    const char* name;
    const wchar_t* target; // the shortcut's target; environment references are expanded
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class SetupHostileTarget : public testing::TestWithParam<HostileCase> {
  protected:
    static void SetUpTestSuite() { scene_ = std::make_unique<HostileScene>(); }
    static void TearDownTestSuite() { scene_.reset(); }
    static std::unique_ptr<HostileScene> scene_;
};
std::unique_ptr<HostileScene> SetupHostileTarget::scene_;

TEST_P(SetupHostileTarget, IsRefusedAndNothingElseChanges)
{
    const std::wstring target = ExpandedPath(GetParam().target);
    const std::wstring folder = target.substr(0, target.rfind(L'\\'));
    LegacyInstallation install;
    LegacyInstallation::Options options;
    options.shortcut = LegacyInstallation::Shortcut::Raw;
    options.rawTarget = std::string(target.begin(), target.end());
    ASSERT_NO_THROW(install.Stage(options));
    const SetupStage stage = SetupStage::Make(L"hostile target");
    const RecordingPackageHandler handler(stage.folder);
    // Setup's stage, the shortcut and the scheduled task it deletes change by design.
    const std::vector<std::wstring> skipped = {
        L"kit-tests", L"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvin Utility",
        L"windows\\system32\\tasks"};
    const auto before = Snapshot(L"C:", false, skipped);

    const CapturedRun run = stage.RunInFolder(L"/qn");

    const auto after = Snapshot(L"C:", false, skipped);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::wstring> lines = KestruneLines(run);
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            L"RemoveFolder, ignore \"" + folder + L"\" folder\n"))
        << "refused";
    EXPECT_EQ(std::vector<std::wstring>{}, Differences(before, after));
    for (const std::wstring& marker : scene_->markers())
        EXPECT_TRUE(PathExists(marker)) << marker;
    EXPECT_FALSE(PathExists(install.shortcutPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupHostileTarget,
    testing::Values(
        HostileCase{"SecondLetterForTheWindowsFolder", L"W:\\system32\\Vantrelo.exe"},
        HostileCase{"SecondLetterForTheSystemDrive", L"E:\\windows\\kit-inside\\Vantrelo.exe"},
        HostileCase{"LetterForTheProfilesFolder", L"U:\\%USERNAME%\\Vantrelo.exe"},
        HostileCase{"ShareReachingTheSystemDriveWithoutALink",
                    L"\\\\kit-host\\windows\\kit-inside\\Vantrelo.exe"},
        HostileCase{"LiteralPathThroughALinkNamedWithADot",
                    L"\\\\?\\C:\\kit-dot-link.\\kit-inside\\Vantrelo.exe"},
        HostileCase{"PathThroughALinkNamedWithADot",
                    L"C:\\kit-dot-link.\\kit-inside\\Vantrelo.exe"},
        HostileCase{"StreamOfAFolder", L"C:\\windows\\kit-inside::$INDEX_ALLOCATION\\Vantrelo.exe"},
        HostileCase{"Pictures", L"%USERPROFILE%\\Pictures\\Vantrelo.exe"},
        HostileCase{"Music", L"%USERPROFILE%\\Music\\Vantrelo.exe"},
        HostileCase{"Videos", L"%USERPROFILE%\\Videos\\Vantrelo.exe"},
        HostileCase{"Favorites", L"%USERPROFILE%\\Favorites\\Vantrelo.exe"},
        HostileCase{"Downloads", L"%USERPROFILE%\\Downloads\\Vantrelo.exe"},
        HostileCase{"PublicPictures", L"%PUBLIC%\\Pictures\\Vantrelo.exe"},
        HostileCase{"PublicMusic", L"%PUBLIC%\\Music\\Vantrelo.exe"},
        HostileCase{"PublicVideos", L"%PUBLIC%\\Videos\\Vantrelo.exe"},
        HostileCase{"AnotherUsersDocuments", L"C:\\users\\kit-other-user\\Documents\\Vantrelo.exe"},
        HostileCase{"ListedProfileOutsideTheProfilesFolder",
                    L"C:\\kit-profiles\\kit-listed\\AppData\\Vantrelo.exe"},
        HostileCase{"LetterForAFolderInsideTheWindowsFolder", L"V:\\kit-inside\\Vantrelo.exe"},
        HostileCase{"LetterForAFolderOfAnotherUsersProfile", L"P:\\Roaming\\Vantrelo.exe"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
