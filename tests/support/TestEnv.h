#pragma once
// The test support of the older layout under one name, for the tools that still include
// it. Tests include the header of each concern they use.
#include "BuiltPrograms.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "TraceLines.h"
#include "UnixPaths.h"
#include "Waiting.h"
#include "WineWindowsVersion.h"
