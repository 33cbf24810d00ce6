#include "KestruneApp.h"

#include <shellapi.h>

#include "FolderOf.h"
#include "InstalledProduct.h"
#include "KestruneTrace.h"
#include "LegacyRemoval.h"
#include "MsiRemoval.h"
#include "PathCapacity.h"
#include "VersionText.h"

namespace {

// From this version on the product shipped as a Windows Installer package.
const wchar_t kFirstMsiVersion[] = L"2.0.4";

// Opens the new package, "data\409.msi" beside this program, with this program's command
// line, and leaves it to run. A module name that filled its buffer (or could not be read)
// was cut, perhaps inside its folder part, and would lead to another folder's package:
// then nothing is opened.
void OpenNewPackage(const wchar_t* commandLine)
{
    CString moduleName;
    const DWORD length =
        GetModuleFileNameW(nullptr, moduleName.GetBuffer(kPathCapacity), kPathCapacity);
    const bool whole = length > 0 && length < kPathCapacity;
    moduleName.ReleaseBuffer(whole ? static_cast<int>(length) : 0);
    if (!whole)
        return;
    const CString folder = FolderOf(moduleName);

    CString packagePath;
    packagePath.Format(L"%s\\data\\409.msi", static_cast<LPCWSTR>(folder));
    KestruneTrace(L"Try to launch %s\n", static_cast<LPCWSTR>(packagePath));

    ShellExecuteW(nullptr, L"open", packagePath, commandLine, nullptr, SW_SHOW);
}

} // namespace

BEGIN_MESSAGE_MAP(CKestruneApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CKestruneApp::CKestruneApp() : CWinApp(nullptr) {}

CKestruneApp::~CKestruneApp() = default;

// The one application object.
CKestruneApp theApp;

BOOL CKestruneApp::InitInstance()
{
    KestruneTrace(L"Start Kestrune\n");

    // An earlier installation is removed only when its entry tells its version.
    CString version;
    CString keyPath;
    if (FindInstalledProduct(version, keyPath)) {
        KestruneTrace(L"Need to remove previous version\n");
        if (IsVersionLower(version, kFirstMsiVersion)) {
            // Earlier versions were InstallShield-based and are taken apart piece by piece.
            KestruneTrace(L"Remove InstallShield-based package");
            RemoveLegacyPackage(keyPath);
        } else {
            KestruneTrace(L"Remove MSI-based package");
            RemoveMsiPackage();
        }
    }

    KestruneTrace(L"Install new version\n");
    OpenNewPackage(m_lpCmdLine);
    return TRUE;
}
