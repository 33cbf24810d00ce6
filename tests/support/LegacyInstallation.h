#pragma once
#include <windows.h>

#include <string>

#include "UniqueResource.h"

// An earlier installation of the product as its old non-Windows-Installer setup left it:
// an uninstall entry with a subkey, an installation folder under Program Files with nested
// files (some read-only), the tray program running from it, a shortcut to it in the
// all-users Programs folder, its Run values and its scheduled logon task. Everything it
// staged that is still there is removed when it goes out of scope, also after a Stage()
// that failed halfway.
class LegacyInstallation {
  public:
    enum class Shortcut {
        None,      // no shortcut file at all
        ShellLink, // made with the shell link object, target the tray program
        Damaged,   // a file that is no shortcut
        Raw,       // a target stored as it stands (rawTarget)
    };
    struct Options {
        const wchar_t* version = L"1.9";
        Shortcut shortcut = Shortcut::ShellLink;
        const wchar_t* shortcutFileName = L"Vantrelo.lnk";
        std::string rawTarget;
        bool startTray = true;  // the tray program running, started by this object
        bool tray64Bit = false; // a 64-bit tray program, whichever build Setup is
    };

    LegacyInstallation();
    ~LegacyInstallation();
    // Throws std::runtime_error naming the piece that could not be staged.
    void Stage(const Options& options);
    // Leaves everything staged in place when the object goes (for the demo).
    void Keep() { keep_ = true; }
    LegacyInstallation(const LegacyInstallation&) = delete;
    LegacyInstallation& operator=(const LegacyInstallation&) = delete;

    static const wchar_t* const kRunKey;
    static const wchar_t* const kRunValues[3]; // "Quorvin Vantrelo", "Vantrelo", "VantreloTray"

    const std::wstring& uninstallKey() const { return uninstallKey_; }
    const std::wstring& folder() const { return folder_; }
    const std::wstring& shortcutFolder() const { return shortcutFolder_; }
    std::wstring shortcutPath() const { return shortcutFolder_ + L"\\" + shortcutFileName_; }
    DWORD trayProcessId() const { return trayProcessId_; }

    bool trayRunning() const;
    DWORD trayExitCode() const; // STILL_ACTIVE while it runs
    bool taskExists() const;
    bool runValueExists(const wchar_t* name) const;

  private:
    void StartTray(const std::wstring& tray);

    std::wstring uninstallKey_;
    std::wstring folder_;
    std::wstring shortcutFolder_;
    std::wstring shortcutFileName_;
    UniqueHandle tray_;
    DWORD trayProcessId_ = 0;
    bool taskStaged_ = false;
    bool keep_ = false;
};
