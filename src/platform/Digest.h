#pragma once
// SHA-256 over a byte buffer, through OpenSSL.
#include <string>
#include <string_view>

namespace engine {

// The 32 digest bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
