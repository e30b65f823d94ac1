#pragma once
// The two stanzas of the "jabber:iq:auth" digest login: a "get" asking for the login fields and a
// "set" carrying the user name, the password digest and the resource.

#include <string>
#include <string_view>

#include "codec/tree.h"

namespace qm {

// Mixed into the password digest ahead of the stream id; the server expects exactly this text.
inline constexpr std::string_view loginConstant = "qm.digest.login";

struct AuthPair {
    Tree auth1;  // sent first
    Tree auth2;
    bool operator==(const AuthPair&) const = default;
};

// The digest is sha1(loginConstant + streamId + password).
AuthPair authStanzas(const std::string& streamId, const std::string& domain,
                     const std::string& user, const std::string& password,
                     const std::string& resource);

}  // namespace qm
