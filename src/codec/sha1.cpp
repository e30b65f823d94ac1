/*
 * Hashes the text's bytes with OpenSSL's one-shot EVP_Digest and spells the digest in lowercase
 * hexadecimal, two digits per byte with the high nibble first. A failed digest throws instead of
 * returning any value.
 */
#include "codec/sha1.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qm {

std::string sha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        throw std::runtime_error("sha1: digest failed");
    }
    // Each digest byte becomes two characters, the high four bits first: byte 0xA5 gives "a5".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace qm
