#pragma once
#include "FileIdentity.h"

// True when removing the folder at `path`, whose own identity is `folder` (read from a
// handle that holds it in place), would take away something that the system or its users
// depend on. The folders are compared by what they are, not by how their paths are
// written, so another drive letter, a share or a short name for the same folder changes
// nothing. Protected: a drive or share root; a folder reached through a junction or
// symbolic link (it could lead anywhere); anything inside the Windows folder; a profile,
// any folder inside one down to two levels (Documents, AppData\Roaming); a well-known
// folder of the system or its users (see GatherProtectedIdentities); and any folder that
// holds one of these. A folder whose place cannot be fully read counts as protected.
bool IsProtectedFolder(const wchar_t* path, const FileIdentity& folder);
