#pragma once
#include <windows.h>

#include <vector>

// A security descriptor whose DACL names Everyone alone: an entry that denies `denied`
// (unless it is 0), then one that allows `allowed`. It sets no owner or group. Throws
// std::runtime_error when it cannot be built.
class EveryoneOnlyDescriptor {
  public:
    explicit EveryoneOnlyDescriptor(DWORD allowed, DWORD denied = 0);
    EveryoneOnlyDescriptor(const EveryoneOnlyDescriptor&) = delete;
    EveryoneOnlyDescriptor& operator=(const EveryoneOnlyDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() { return &descriptor_; }
    // For an object created with this descriptor; not inherited.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_;
    SECURITY_ATTRIBUTES attributes_;
};
