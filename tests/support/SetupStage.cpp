#include "SetupStage.h"

#include <windows.h>

#include <stdexcept>

#include "TestEnv.h"

SetupStage SetupStage::Make(const std::wstring& name, bool withPackage)
{
    SetupStage stage;
    stage.folder = MakeScratchFolder(name);
    stage.exe = stage.folder + L"\\Setup.exe";
    stage.package = stage.folder + L"\\data\\409.msi";
    CopyFileOrFail(SetupExe(), stage.exe);
    if (withPackage) {
        CreateDirectoryW((stage.folder + L"\\data").c_str(), nullptr);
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

std::vector<std::wstring> KestruneLines(const CapturedRun& run)
{
    return LinesTagged(run.lines, L"<Vantrelo><Kestrune> ");
}

namespace {
const wchar_t kHandlerKey[] = L"Msi.Package\\shell\\Open\\command";

std::wstring ReadHandler()
{
    wchar_t value[2048] = {};
    LONG size = sizeof(value);
    RegQueryValueW(HKEY_CLASSES_ROOT, kHandlerKey, value, &size);
    return value;
}

void WriteHandler(const std::wstring& command)
{
    if (RegSetValueW(HKEY_CLASSES_ROOT, kHandlerKey, REG_SZ, command.c_str(),
                     static_cast<DWORD>(command.size() * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the package handler");
}
} // namespace

ScopedPackageHandler::ScopedPackageHandler(const std::wstring& command) : previous_(ReadHandler())
{
    WriteHandler(command);
}

ScopedPackageHandler::~ScopedPackageHandler() { WriteHandler(previous_); }

unsigned RunMsiexec(const std::wstring& arguments)
{
    for (int attempt = 0; attempt < 120; ++attempt) {
        std::wstring commandLine = L"C:\\windows\\system32\\msiexec.exe " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info))
            return 0xFFFFFFFF;
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(info.hProcess, &exitCode);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        if (exitCode != ERROR_INSTALL_ALREADY_RUNNING)
            return exitCode;
        Sleep(500);
    }
    return ERROR_INSTALL_ALREADY_RUNNING;
}
