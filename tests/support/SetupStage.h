#pragma once
#include <string>

#include "DebugCapture.h"

// A copy of Setup in a folder of its own, with the new package in "data" beside it,
// as the product's download unpacks it.
struct SetupStage {
    std::wstring folder;
    std::wstring exe;     // folder\Setup.exe
    std::wstring package; // folder\data\409.msi

    // Makes C:\kit-tests\<name> (which may hold blanks) with Setup.exe and, unless
    // withPackage is false, data\409.msi.
    static SetupStage Make(const std::wstring& name, bool withPackage = true);

    // Runs Setup with `arguments` after its quoted name, collecting its trace.
    CapturedRun Run(const std::wstring& arguments = L"") const;
};

// The Kestrune trace lines of a run, tag removed.
std::vector<std::wstring> KestruneLines(const CapturedRun& run);

// Points the "open" verb of Windows Installer packages at a program of the tests for as
// long as the object lives, so that what Setup hands over can be seen.
class ScopedPackageHandler {
  public:
    explicit ScopedPackageHandler(const std::wstring& command);
    ~ScopedPackageHandler();
    ScopedPackageHandler(const ScopedPackageHandler&) = delete;
    ScopedPackageHandler& operator=(const ScopedPackageHandler&) = delete;

  private:
    std::wstring previous_;
};

// Runs msiexec with `arguments` and waits for it; returns its exit code. Retries while
// another installation is under way (1618).
unsigned RunMsiexec(const std::wstring& arguments);
