#include "platform/Digest.h"

#include <openssl/evp.h>

#include <cassert>

namespace engine {

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest only fails on allocation failure or a broken OpenSSL install; neither leaves a
    // digest we could honestly return.
    const int ok = EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    assert(ok == 1 && length == 32 && "SHA-256 unavailable from libcrypto");
    if (ok != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

}  // namespace engine
