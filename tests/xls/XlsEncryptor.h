#pragma once
// Encrypted workbook streams for the tests, written here with libgcrypt as Excel writes them:
// a FILEPASS record after the globals' BOF (and a WRITEPROTECT there), and every record after
// it encrypted with RC4 in 1024-byte blocks, but for the records and the parts that stay
// plain.

#include <cstdint>
#include <string>

namespace vellorin::test {

enum class Rc4Kind {
    Rc4,       // version 1.1: MD5 keys of 128 bits
    CryptoApi, // version 4.2: SHA-1 keys of `keyBits`
};

struct EncryptedStream {
    std::string Plain;     // the stream with its FILEPASS, before encryption
    std::string Encrypted; // the same encrypted
};

// `stream` (a BIFF8 workbook stream, as WorkbookStream builds it) encrypted under `password`
// (UTF-16 code units, as the keys take them).
EncryptedStream EncryptStream(const std::string& stream, Rc4Kind kind,
                              const std::u16string& password, std::uint32_t keyBits = 128);

} // namespace vellorin::test
