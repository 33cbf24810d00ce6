#pragma once
#include "FileIdentity.h"

// The folders that the removal of an installation folder must never reach, by identity,
// gathered from the system's well-known folders and its list of profiles.
struct ProtectedIdentities {
    // Every protected folder and every folder above one: none of them may go.
    IdentityList protectedOrAbove;
    // The Windows folder: nothing inside it may go.
    IdentityList windows;
    // Profiles: nothing inside them down to two levels (Documents, AppData\Roaming) may go.
    IdentityList profiles;
    // Folders that hold profiles: each of their folders counts as a profile.
    IdentityList profileFolders;
};

// Fills `identities` with what exists of: the Windows and system folders, Program Files and
// Common Files (both views), the all-users application data, the Start Menu and Programs
// folders (all users and current user), the current user's and the public Desktop,
// Documents, Pictures, Music, Videos, Favorites and Downloads, the current user's Startup,
// AppData and local AppData, every profile and the folder that holds them. False when
// memory ran out: nothing can then be judged.
bool GatherProtectedIdentities(ProtectedIdentities& identities);
