/*
 * Builds an absolute security descriptor whose DACL sits in the object's own byte buffer, plus a
 * SECURITY_ATTRIBUTES pointing at it. Both stay valid only while this object lives, and the object
 * cannot be copied.
 */
#include "EveryoneDescriptor.h"

#include <stdexcept>

#include "UniqueResource.h"

EveryoneOnlyDescriptor::EveryoneOnlyDescriptor(DWORD allowed, DWORD denied)
    : descriptor_(), attributes_{sizeof(attributes_), &descriptor_, FALSE}
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    UniqueSid everyone;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                  everyone.put()))
        throw std::runtime_error("cannot make the Everyone SID");
    // Room for two entries, each a header, a mask and the SID.
    acl_.resize(sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone.get())));
    ACL* const acl = reinterpret_cast<ACL*>(acl_.data());
    // The deny entry goes in before the allow entry because access checks read a DACL in order, so
    // a right named in both masks ends up denied.
    if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        (denied != 0 && !AddAccessDeniedAce(acl, ACL_REVISION, denied, everyone.get())) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, allowed, everyone.get()) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE))
        throw std::runtime_error("cannot build a DACL for Everyone");
}
