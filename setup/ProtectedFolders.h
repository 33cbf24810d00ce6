#pragma once

// True when removing the folder at `path` would take away something that the system or
// its users depend on: a well-known folder of the system (Windows, system, Program Files
// and Common Files in both views, the all-users application data, the profiles root and
// the running user's profile and its standard folders, the Start Menu and Programs
// folders of all users and of the current user), a drive or share root, a folder that
// holds any of these, anything inside the Windows folder, any user's profile, a path that
// is not fully qualified, and a path that passes through a junction or symbolic link.
// Paths are compared in their full, long form without regard to case or to a trailing
// backslash. A path whose full form cannot be made counts as protected.
bool IsProtectedFolder(const wchar_t* path);
