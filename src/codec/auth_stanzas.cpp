/*
 * Builds both login stanzas from one query element. The first iq carries the query with just the
 * user name. The second carries a copy of that query whose children are extended with the digest
 * and resource elements. The two iqs have the ids "auth1" and "auth2" and are addressed to the
 * domain.
 */
#include "codec/auth_stanzas.h"

#include "codec/sha1.h"

namespace qm {

AuthPair authStanzas(const std::string& streamId, const std::string& domain,
                     const std::string& user, const std::string& password,
                     const std::string& resource) {
    const Tree query =
        mkElement("query", {{"xmlns", "jabber:iq:auth"}}, {mkTextElement("username", user)});
    const std::string digest = sha1(std::string(loginConstant) + streamId + password);
    // query is const, so it stays unchanged for the first stanza while mapBody yields the extended
    // one.
    const Tree full = mapBody(
        [&](const std::vector<Tree>& body) {
            std::vector<Tree> extended = body;
            extended.push_back(mkTextElement("digest", digest));
            extended.push_back(mkTextElement("resource", resource));
            return extended;
        },
        query);
    return AuthPair{mkIq("auth1", "get", domain, {query}), mkIq("auth2", "set", domain, {full})};
}

}  // namespace qm
