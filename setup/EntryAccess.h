#pragma once
#include <windows.h>

// Working on an entry of a folder through handles: the entry is named only within a folder
// that is held open, so no link above it, and no folder turned into a link on the way,
// can send the work elsewhere.

// A hold shares everything but deletion, so that nobody can delete or rename what it holds
// (where it asks for a right that takes part in sharing); a handle for one change shares
// everything, so that it hinders nobody.
const DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry `name` (a single name, taken as it is) of the folder that `folder` holds,
// for `access`, sharing `share`. A link at `name` itself is opened as the link, not
// followed. Returns the handle, or INVALID_HANDLE_VALUE with the last error set.
HANDLE OpenEntry(HANDLE folder, const wchar_t* name, DWORD access, DWORD share);

// Sets the attributes of the object that `object` (opened for FILE_WRITE_ATTRIBUTES) is open
// on; only the attributes that can be set count (0 leaves none set). False on failure.
bool SetAttributesThrough(HANDLE object, DWORD attributes);

// Deletes the object that `object` (opened for DELETE) is open on, once every handle of it
// is closed; a folder only when it is empty, a read-only object not at all. False on
// failure.
bool DeleteThrough(HANDLE object);
