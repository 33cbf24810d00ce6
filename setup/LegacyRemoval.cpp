#include "LegacyRemoval.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "BoundedFormat.h"
#include "FolderOf.h"
#include "FolderRemoval.h"
#include "KestruneTrace.h"
#include "LogonStart.h"
#include "MachineRegistry.h"
#include "OsVersion.h"
#include "PathCapacity.h"
#include "ProcessKill.h"
#include "ProductNames.h"
#include "UniqueResource.h"

namespace {

// The all-users Programs folder and the shortcut path built over it: SHGetSpecialFolderPathW
// fills at most MAX_PATH characters, and the shortcut path is held to the same.
const size_t kShortcutPathCapacity = MAX_PATH;

// Reads the shortcut's stored target as it stands (environment references unexpanded).
// Every success of GetPath counts, S_FALSE (no file-system path, empty text) included.
bool ReadShortcutTarget(IShellLinkW* link, const wchar_t* shortcutPath, CString& target)
{
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())))
        return false;
    if (FAILED(file->Load(shortcutPath, STGM_READ)))
        return false;
    const HRESULT read =
        link->GetPath(target.GetBuffer(kPathCapacity), kPathCapacity, nullptr, SLGP_RAWPATH);
    target.ReleaseBuffer();
    return SUCCEEDED(read);
}

// Ends the tray program, deletes its start at logon (the scheduled task on Vista and later,
// the Run values on older Windows, and the "VantreloTray" value) and removes the
// installation folder. The tray program goes first, so that nothing restarts it and its
// files are free.
void RemoveTrayProgramAndFolder(const CString& folder)
{
    KillProcesses(PRODUCT_TRAY_EXE);
    if (IsVistaOrLater()) {
        DisableLogonStartup(PRODUCT_SHORT_NAME);
    } else {
        DeleteMachineSoftwareValue(MACHINE_RUN_KEY, PRODUCT_DISPLAY_NAME);
        DeleteMachineSoftwareValue(MACHINE_RUN_KEY, PRODUCT_SHORT_NAME);
    }
    DeleteMachineSoftwareValue(MACHINE_RUN_KEY, PRODUCT_TRAY_RUN_VALUE);
    RemoveFolder(folder);
}

// Resolves the shortcut through the shell link object and removes what it leads to.
// COM is initialised only for this, and every interface is released before it ends.
void RemoveThroughShortcut(const wchar_t* shortcutPath)
{
    CoInitialize(nullptr);
    {
        CString target;
        ComPtr<IShellLinkW> link;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, link.put_void())) &&
            ReadShortcutTarget(link.get(), shortcutPath, target)) {
            RemoveTrayProgramAndFolder(FolderOf(target));
        }
    }
    CoUninitialize();
}

// The product's shortcut in the all-users Programs folder and what it leads to, then the
// shortcut file. A shortcut path cut to fit would name another file, so a path that does
// not fit counts as no shortcut.
void RemoveProductShortcut(const wchar_t* programsFolder)
{
    wchar_t shortcutPath[kShortcutPathCapacity] = {};
    const bool whole = FormatBounded(shortcutPath, kShortcutPathCapacity,
                                     L"%s\\" PRODUCT_PROGRAMS_FOLDER L"\\%s.Lnk", programsFolder,
                                     PRODUCT_SHORT_NAME);
    KestruneTrace(L"szLnk = %s\n", shortcutPath);
    if (!whole)
        return;

    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(FindFirstFileW(shortcutPath, &found));
    if (!find)
        return;
    // Load and delete the file by the name it has on disk.
    if (!FormatBounded(shortcutPath, kShortcutPathCapacity, L"%s\\" PRODUCT_PROGRAMS_FOLDER L"\\%s",
                       programsFolder, found.cFileName))
        return;
    KestruneTrace(L"szLnk after FindFirstFile = %s\n", shortcutPath);

    RemoveThroughShortcut(shortcutPath);
    DeleteFileW(shortcutPath);
}

} // namespace

void RemoveLegacyPackage(CString keyPath)
{
    wchar_t programsFolder[kShortcutPathCapacity] = {};
    // The folder is never created: an installation without it has no shortcut there.
    if (SHGetSpecialFolderPathW(nullptr, programsFolder, CSIDL_COMMON_PROGRAMS, FALSE))
        RemoveProductShortcut(programsFolder);
    // Last, on every path: the uninstall entry with all its subkeys.
    DeleteMachineSoftwareKeyTree(keyPath);
}
