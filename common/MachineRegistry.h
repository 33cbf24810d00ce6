#pragma once

// Deletions under HKEY_LOCAL_MACHINE\SOFTWARE in the programs' registry view. The 32-bit
// programs call the shell's functions on HKEY_LOCAL_MACHINE directly; a build for another
// processor opens the parent key in the 32-bit view first, since the shell's functions
// would act on its own view.

// Deletes the value `name` of the key `subkey`. Returns the Windows error code.
long DeleteMachineSoftwareValue(const wchar_t* subkey, const wchar_t* name);

// Deletes the key `path` with all its subkeys. Returns the Windows error code.
long DeleteMachineSoftwareKeyTree(const wchar_t* path);
