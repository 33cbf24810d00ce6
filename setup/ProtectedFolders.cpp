#include "ProtectedFolders.h"

#include "ProtectedIdentities.h"

namespace {

// How far below a profile, or below a folder that holds profiles, nothing may go.
const size_t kProfileDepth = 2;

// Whether the folder `levels` above the folder itself (1: its parent) is one of `group`.
bool IsAbove(const IdentityList& above, size_t levels, const IdentityList& group)
{
    return levels <= above.size() && group.Contains(above[above.size() - levels]);
}

bool IsProtectedPlace(const FileIdentity& folder, const IdentityList& above,
                      const ProtectedIdentities& identities)
{
    if (identities.protectedOrAbove.Contains(folder))
        return true;
    for (size_t i = 0; i < above.size(); ++i) {
        if (identities.windows.Contains(above[i]))
            return true;
    }
    for (size_t levels = 1; levels <= kProfileDepth; ++levels) {
        if (IsAbove(above, levels, identities.profiles))
            return true;
    }
    // Below a folder that holds profiles, one level more: the profile itself.
    for (size_t levels = 1; levels <= kProfileDepth + 1; ++levels) {
        if (IsAbove(above, levels, identities.profileFolders))
            return true;
    }
    return false;
}

} // namespace

bool IsProtectedFolder(const FileIdentity& folder, const IdentityList& above)
{
    ProtectedIdentities identities;
    return !GatherProtectedIdentities(identities) || IsProtectedPlace(folder, above, identities);
}
