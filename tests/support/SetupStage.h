#pragma once
#include <string>

#include "DebugCapture.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "TraceLines.h"

// A copy of Setup in a scratch folder of its own, with the new package in "data" beside it,
// as the product's download unpacks it. The folder goes with the object.
struct SetupStage {
    ScratchFolder scratch;
    std::wstring folder;  // C:\kit-tests\<name>
    std::wstring exe;     // folder\Setup.exe
    std::wstring package; // folder\data\409.msi

    // Makes C:\kit-tests\<name> (which may hold blanks) with Setup.exe and, unless
    // withPackage is false, data\409.msi.
    static SetupStage Make(const std::wstring& name, bool withPackage = true);

    // Runs Setup with `arguments` after its quoted name, collecting its trace.
    CapturedRun Run(const std::wstring& arguments = L"") const;
    // The same with the stage's folder as Setup's current folder.
    CapturedRun RunInFolder(const std::wstring& arguments) const;

  private:
    explicit SetupStage(const std::wstring& name);
};

// Points the "open" verb of Windows Installer packages at a program of the tests for as
// long as the object lives, so that what Setup hands over can be seen. Throws
// std::runtime_error when it cannot.
class ScopedPackageHandler {
  public:
    explicit ScopedPackageHandler(const std::wstring& command);

  private:
    ScopedKeyValuesRestore previous_;
};

// A copy of the recorder stand-in in `folder` as the package handler, for as long as the
// object lives: each package that is opened starts it as
// "<recorder>" /i "<package>" <Setup's command line>, and it records that start in its log.
// Throws std::runtime_error when it cannot be put in place.
class RecordingPackageHandler {
  public:
    explicit RecordingPackageHandler(const std::wstring& folder);

    const std::wstring& recorder() const { return recorder_; }
    std::wstring log() const { return recorder_ + L".log"; }

  private:
    std::wstring recorder_;
    ScopedPackageHandler handler_;
};

// Runs msiexec with `arguments` and waits for it; returns its exit code. Retries while
// another installation is under way (1618).
unsigned RunMsiexec(const std::wstring& arguments);

// The new version, as the sample package installs it.
extern const wchar_t kNewProductCode[];
extern const wchar_t kNewReadMe[]; // a file it installs
// Its file and its uninstall entry's version are there.
bool NewVersionInstalled();
