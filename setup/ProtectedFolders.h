#pragma once
#include "FileIdentity.h"

// True when removing the folder whose identity is `folder`, below the folders whose
// identities are `above` (its drive's root first, its parent last), would take away
// something that the system or its users depend on. The folders are compared by what they
// are, not by how their paths are written, so another drive letter or a short name for
// the same folder changes nothing. Protected: anything inside the Windows folder; a
// profile and any folder inside one down to two levels (Documents, AppData\Roaming); a
// well-known folder of the system or its users (see GatherProtectedIdentities); and any
// folder that holds one of these. When the protected folders cannot all be gathered (no
// memory), every folder counts as protected.
bool IsProtectedFolder(const FileIdentity& folder, const IdentityList& above);
