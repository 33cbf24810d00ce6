#include "SetupStage.h"

#include <windows.h>

#include <stdexcept>

#include "BuiltPrograms.h"
#include "RegistryValues.h"
#include "UniqueResource.h"

const wchar_t kNewProductCode[] = L"{A4E2B7C1-6D3F-4B8A-9E15-C07D2F81B364}";
const wchar_t kNewReadMe[] = L"C:\\Program Files (x86)\\Quorvin\\Vantrelo 2.1\\ReadMe.txt";

SetupStage::SetupStage(const std::wstring& name)
    : scratch(name), folder(scratch.path()), exe(folder + L"\\Setup.exe"),
      package(folder + L"\\data\\409.msi")
{
}

SetupStage SetupStage::Make(const std::wstring& name, bool withPackage)
{
    SetupStage stage(name);
    CopyFileOrFail(SetupExe(), stage.exe);
    if (withPackage) {
        MakeFolder(stage.folder + L"\\data");
        CopyFileOrFail(SamplePackage(), stage.package);
    }
    return stage;
}

CapturedRun SetupStage::Run(const std::wstring& arguments) const
{
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    return RunCaptured(commandLine);
}

CapturedRun SetupStage::RunInFolder(const std::wstring& arguments) const
{
    return RunCaptured(L"\"" + exe + L"\" " + arguments, folder);
}

namespace {
const wchar_t kHandlerKey[] = L"Msi.Package\\shell\\Open\\command";
const int kMsiexecAttempts = 120;
const DWORD kMsiexecRetryMs = 500;

// Copies the recorder to `recorder`; returns the handler's command that starts it.
std::wstring StageRecorder(const std::wstring& recorder)
{
    CopyFileOrFail(StandInExe(L"Recorder.exe"), recorder);
    return L"\"" + recorder + L"\" /i \"%1\" %*";
}
} // namespace

// HKEY_CLASSES_ROOT in this program's own view (0), where the verb is written.
ScopedPackageHandler::ScopedPackageHandler(const std::wstring& command)
    : previous_(kHandlerKey, 0, HKEY_CLASSES_ROOT)
{
    if (RegSetValueW(HKEY_CLASSES_ROOT, kHandlerKey, REG_SZ, command.c_str(),
                     static_cast<DWORD>(command.size() * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the package handler");
}

RecordingPackageHandler::RecordingPackageHandler(const std::wstring& folder)
    : recorder_(folder + L"\\Recorder.exe"), handler_(StageRecorder(recorder_))
{
}

unsigned RunMsiexec(const std::wstring& arguments)
{
    for (int attempt = 0; attempt < kMsiexecAttempts; ++attempt) {
        std::wstring commandLine = L"C:\\windows\\system32\\msiexec.exe " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info))
            return 0xFFFFFFFF;
        const UniqueHandle process(info.hProcess);
        const UniqueHandle thread(info.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.get(), &exitCode);
        if (exitCode != ERROR_INSTALL_ALREADY_RUNNING)
            return exitCode;
        Sleep(kMsiexecRetryMs);
    }
    return ERROR_INSTALL_ALREADY_RUNNING;
}

bool NewVersionInstalled()
{
    return PathExists(kNewReadMe) &&
           ReadMachineValue(std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion"
                                         L"\\Uninstall\\") +
                                kNewProductCode,
                            L"DisplayVersion")
               .exists;
}
