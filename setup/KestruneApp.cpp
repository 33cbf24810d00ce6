#include "KestruneApp.h"

#include <shellapi.h>

#include "KestruneTrace.h"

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

    KestruneTrace(L"Install new version\n");

    // The new package lies in "data" beside this program.
    CString folder;
    GetModuleFileNameW(nullptr, folder.GetBuffer(1024), 1024);
    folder.ReleaseBuffer(); // a name longer than the buffer is cut to what it holds
    const int lastBackslash = folder.ReverseFind(L'\\');
    folder.Truncate(lastBackslash < 0 ? 0 : lastBackslash);

    CString packagePath;
    packagePath.Format(L"%s\\data\\409.msi", static_cast<LPCWSTR>(folder));
    KestruneTrace(L"Try to launch %s\n", static_cast<LPCWSTR>(packagePath));

    ShellExecuteW(nullptr, L"open", packagePath, m_lpCmdLine, nullptr, SW_SHOW);
    return TRUE;
}
