#include "BuiltPrograms.h"

#include <windows.h>

#include <stdexcept>

#include "UnixPaths.h"

bool ProgramsAre32Bit()
{
    // The choice is made once per process as a static local; if a bad value throws, the
    // initializer has not finished, so each later call reads the variable again and throws again.
    static const bool is32Bit = [] {
        wchar_t build[16] = {};
        const DWORD length = GetEnvironmentVariableW(L"KIT_PROGRAMS", build, ARRAYSIZE(build));
        if (length == 0 || lstrcmpW(build, L"x64") == 0)
            return false;
        if (lstrcmpW(build, L"i686") == 0)
            return true;
        throw std::runtime_error("KIT_PROGRAMS is neither x64 nor i686");
    }();
    return is32Bit;
}

std::wstring SetupExe()
{
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_SETUP_EXE : KIT_SETUP_EXE);
}

std::wstring LauncherExe()
{
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_LAUNCHER_EXE : KIT_LAUNCHER_EXE);
}

std::wstring StandInExe(const wchar_t* name)
{
    return WindowsPathOf(ProgramsAre32Bit() ? KIT_I686_STAND_IN_DIR : KIT_STAND_IN_DIR) + L"\\" +
           name;
}

std::wstring StandIn64Exe(const wchar_t* name)
{
    return WindowsPathOf(KIT_STAND_IN_DIR) + L"\\" + name;
}

std::wstring SamplePackage() { return WindowsPathOf(KIT_SAMPLE_PACKAGE); }
