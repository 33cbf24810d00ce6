#pragma once

// The profiles that the system keeps a record of, wherever they lie: every user's (the
// running user's or not, signed in or not), the public one and the default one, and the
// folder that holds new profiles.

// Called with one folder (environment references expanded) and whether it is the folder
// that holds the profiles rather than a profile. A false answer ends the walk.
typedef bool (*ProfileFolderVisit)(const wchar_t* folder, bool isProfilesFolder, void* context);

// Visits every folder of the system's list of profiles. An entry that cannot be read or
// does not fit is passed over. Returns false when a visit answered false, else true (also
// when there is no list).
bool VisitListedProfileFolders(ProfileFolderVisit visit, void* context);
