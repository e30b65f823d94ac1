// Name look-ups in this test program answer as on a machine whose hosts file lists
// "::1 localhost" before "127.0.0.1 localhost": "localhost" is the IPv6 loopback first, then the
// IPv4 one, within the family asked for. Every other name goes to the system's look-up.
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace {

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Lookup systemLookup() {
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** found) {
    if (!node || std::strcmp(node, "localhost") != 0)
        return systemLookup()(node, service, hints, found);
    addrinfo numeric = hints ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* v6 = nullptr;
    addrinfo* v4 = nullptr;
    if (numeric.ai_family != AF_INET) systemLookup()("::1", service, &numeric, &v6);
    if (numeric.ai_family != AF_INET6) systemLookup()("127.0.0.1", service, &numeric, &v4);
    if (!v6) {
        *found = v4;
    } else {
        addrinfo* last = v6;
        while (last->ai_next) last = last->ai_next;
        last->ai_next = v4;  // each entry is freed on its own by freeaddrinfo
        *found = v6;
    }
    return *found ? 0 : EAI_NONAME;
}
