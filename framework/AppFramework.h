#pragma once
// The application framework that Setup is written on: an application object whose
// InitInstance does the program's work, started from WinMain and ended through a
// message loop, with a message map for command routing.
#include <windows.h>

#include "CString.h"

#define ID_HELP 0xE146

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
};

class CObject {
  public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;

  protected:
    CObject() = default;
};

class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

// The handler form of a command handler that takes and returns nothing.
enum AfxSig : UINT_PTR { AfxSig_end = 0, AfxSig_vv = 1 };

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The message map macros open and close braces across macros, which a formatter cannot
// follow; they keep the layout they are written in.
// clang-format off
#define DECLARE_MESSAGE_MAP()                                                              \
  protected:                                                                               \
    static const AFX_MSGMAP* GetThisMessageMap();                                          \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                             \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                        \
    {                                                                                      \
        typedef baseClass TheBaseClass;                                                    \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define ON_COMMAND(id, memberFxn)                                                          \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AfxSig_vv,                                     \
     static_cast<AFX_PMSG>(memberFxn)},

#define END_MESSAGE_MAP()                                                                  \
    {0, 0, 0, 0, AfxSig_end, nullptr}                                                      \
    }                                                                                      \
    ;                                                                                      \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]};  \
    return &messageMap;                                                                    \
    }
// clang-format on

class CCmdTarget : public CObject {
  public:
    virtual const AFX_MSGMAP* GetMessageMap() const;

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};

class CWnd; // the framework's window class; this program never creates one

class CWinThread : public CCmdTarget {
  public:
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur = {};

    virtual BOOL InitInstance();
    // Runs the message loop until WM_QUIT, then returns ExitInstance().
    virtual int Run();
    // Returns the quit message's code.
    virtual int ExitInstance();
    virtual BOOL PumpMessage();
};

class CWinApp : public CWinThread {
  public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCWSTR m_pszAppName = nullptr;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    void OnHelp();

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
void AfxWinTerm();
void AfxPostQuitMessage(int nExitCode);
// True unless the program was started for automation, which these programs never are.
BOOL AfxOleGetUserCtrl();
