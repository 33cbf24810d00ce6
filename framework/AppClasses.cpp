/*
 * Implements the application framework. Constructing a CWinApp stores it in a file-level pointer
 * that AfxGetApp returns. AfxWinMain copies the start-up arguments into that object through
 * AfxWinInit, then calls InitApplication and InitInstance, and calls Run only when InitInstance
 * succeeded. Run's message loop ends on WM_QUIT and returns ExitInstance's code. Every message map
 * ends in an AfxSig_end entry.
 */
#include "AppFramework.h"

namespace {
CWinApp* g_currentApp = nullptr;
const CRuntimeClass g_objectClass = {"CObject", sizeof(CObject), nullptr};
} // namespace

const CRuntimeClass* CObject::GetRuntimeClass() const { return &g_objectClass; }

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // CCmdTarget's map holds only the end marker and has a null base-map function, which stops any
    // walk up the chain of maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

BOOL CWinThread::InitInstance() { return FALSE; }

BOOL CWinThread::PumpMessage()
{
    // GetMessageW returns 0 for WM_QUIT and -1 on failure: both end the loop.
    if (GetMessageW(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;
    TranslateMessage(&m_msgCur);
    DispatchMessageW(&m_msgCur);
    return TRUE;
}

int CWinThread::Run()
{
    while (PumpMessage()) {
    }
    return ExitInstance();
}

// Answers the wParam of the last message read, which is PostQuitMessage's exit code when the loop
// ended on WM_QUIT, and 0 when no message was ever read.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_pszAppName(lpszAppName) { g_currentApp = this; }

CWinApp::~CWinApp()
{
    if (g_currentApp == this)
        g_currentApp = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    // Without a main window there is nothing to wait for: leave the loop at once.
    if (m_pMainWnd == nullptr && AfxOleGetUserCtrl())
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

// Nothing to save: no recent-file list, no settings.
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_currentApp; }

BOOL AfxOleGetUserCtrl() { return TRUE; }

void AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    // SetErrorMode returns the old mode, so the inner call reads it and the outer call adds the
    // two flags to it, keeping whatever was set before.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    CWinApp* app = AfxGetApp();
    if (app) {
        app->m_hInstance = hInstance;
        app->m_lpCmdLine = lpCmdLine;
        app->m_nCmdShow = nCmdShow;
    }
    return TRUE;
}

void AfxWinTerm() {}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) ||
        !app->InitApplication()) {
        AfxWinTerm();
        return -1;
    }
    const int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
    AfxWinTerm();
    return exitCode;
}
