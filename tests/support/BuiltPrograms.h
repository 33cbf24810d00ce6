#pragma once
#include <string>

// The built programs under test, the stand-ins beside them and the sample package, as the
// test prefix reaches them.

// The build of the programs under test: the 64-bit test build, or the shipped 32-bit one
// when the environment variable KIT_PROGRAMS is "i686" (CTest sets it for the tests named
// *.i686; "x64" or nothing means the 64-bit build). Throws std::runtime_error on any other
// value.
bool ProgramsAre32Bit();
std::wstring SetupExe();
std::wstring LauncherExe();
// A stand-in program of the same build, e.g. L"Recorder.exe", or its planted DLL,
// L"PlantedDll.dll". The 32-bit build has only Recorder, Sleeper, OsProbe, TraceProbe,
// UnrestrictedSetup and the DLL.
std::wstring StandInExe(const wchar_t* name);
// A stand-in program of the 64-bit build, whichever build the programs are.
std::wstring StandIn64Exe(const wchar_t* name);
// The sample Windows Installer package that plays the new version.
std::wstring SamplePackage();
