/*
 * Builds encrypted copies of test workbook streams. EncryptStream hashes the password as UTF-16
 * with a fixed 16-byte salt and seals a verifier under the block-0 key into a FILEPASS record. It
 * splices that record in after the BOF and any WRITEPROTECTs, and moves every BOUNDSHEET offset on
 * by its length. It then XORs record bodies with a keystream made by RC4 over 1024 zero bytes per
 * block, each block with its own BlockKey.
 */
#include "XlsEncryptor.h"

#include "XlsFixture.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vellorin::test {

namespace {

// Initialises libgcrypt once: after initialisation is marked finished, later calls only check the
// version.
void InitGcrypt() {
    if (!gcry_check_version(nullptr)) {
        throw std::runtime_error("libgcrypt does not start");
    }
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
}

std::string Digest(int algorithm, const std::string& bytes) {
    std::string out(gcry_md_get_algo_dlen(algorithm), '\0');
    gcry_md_hash_buffer(algorithm, out.data(), bytes.data(), bytes.size());
    return out;
}

// `bytes` run through RC4 under `key` (encryption and decryption are one).
std::string Rc4(const std::string& key, std::string bytes) {
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0) ||
        gcry_cipher_setkey(handle, key.data(), key.size()) ||
        gcry_cipher_encrypt(handle, bytes.data(), bytes.size(), nullptr, 0)) {
        throw std::runtime_error("RC4 refused");
    }
    gcry_cipher_close(handle);
    return bytes;
}

// Little-endian code units with no terminator, as the key derivation hashes them.
std::string Utf16Bytes(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        out += U16(static_cast<std::uint16_t>(unit));
    }
    return out;
}

// The key of block `block`.
std::string BlockKey(Rc4Kind kind, const std::string& password, const std::string& salt,
                     std::uint32_t keyBits, std::uint32_t block) {
    // Version 1.1: the first 5 bytes of MD5(password) are joined with the salt and the pair is
    // repeated 16 times (21 bytes each, 336 in all). That buffer is hashed and cut to 5 bytes,
    // then hashed again with the block number, which gives a 16-byte key.
    if (kind == Rc4Kind::Rc4) {
        const std::string truncated = Digest(GCRY_MD_MD5, password).substr(0, 5);
        std::string buffer;
        for (int k = 0; k < 16; ++k) {
            buffer += truncated + salt;
        }
        return Digest(GCRY_MD_MD5, Digest(GCRY_MD_MD5, buffer).substr(0, 5) + U32(block));
    }
    // CryptoAPI: SHA-1 of salt and password, hashed again with the block number and cut to keyBits
    // / 8 bytes; a 40-bit key's 5 bytes are padded with zeros to 16.
    const std::string hash =
        Digest(GCRY_MD_SHA1, Digest(GCRY_MD_SHA1, salt + password) + U32(block));
    std::string key = hash.substr(0, keyBits / 8);
    if (keyBits == 40) {
        key.resize(16, '\0');
    }
    return key;
}

std::string FilePassData(Rc4Kind kind, const std::string& password, const std::string& salt,
                         std::uint32_t keyBits) {
    // The verifier and its digest are sealed in one RC4 run, so the first 16 sealed bytes are the
    // verifier and the rest are the hash.
    std::string verifier;
    for (int k = 0; k < 16; ++k) {
        verifier += static_cast<char>(0xA0 + 3 * k);
    }
    const int hash = kind == Rc4Kind::Rc4 ? GCRY_MD_MD5 : GCRY_MD_SHA1;
    const std::string sealed =
        Rc4(BlockKey(kind, password, salt, keyBits, 0), verifier + Digest(hash, verifier));
    if (kind == Rc4Kind::Rc4) {
        // Three 16-bit fields, the salt, then 32 sealed bytes: the 16-byte verifier and its
        // 16-byte MD5.
        return U16(1) + U16(1) + U16(1) + salt + sealed;
    }
    std::string provider;
    for (const char c : std::string("Microsoft Base Cryptographic Provider v1.0")) {
        provider += U16(static_cast<unsigned char>(c));
    }
    provider += U16(0);
    const std::string header = U32(0x04) + U32(0) + U32(0x6801) + U32(0x8004) + U32(keyBits) +
                               U32(1) + U32(0) + U32(0) + provider;
    // Header size and header, salt size and salt, the sealed verifier, then the digest size 20 and
    // the sealed SHA-1.
    return U16(1) + U16(4) + U16(2) + U32(0x04) + U32(static_cast<std::uint32_t>(header.size())) +
           header + U32(16) + salt + sealed.substr(0, 16) + U32(20) + sealed.substr(16);
}

std::uint16_t At16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

} // namespace

EncryptedStream EncryptStream(const std::string& stream, Rc4Kind kind,
                              const std::u16string& password, std::uint32_t keyBits) {
    InitGcrypt();
    const std::string unicode = Utf16Bytes(password);
    std::string salt;
    for (int k = 0; k < 16; ++k) {
        salt += static_cast<char>(0x11 * (k + 1));
    }
    const std::string filePass = Record(0x002F, FilePassData(kind, unicode, salt, keyBits));
    // After the BOF and the WRITEPROTECT of a write-reserved workbook.
    std::size_t bofEnd = 4 + At16(stream, 2);
    while (bofEnd + 4 <= stream.size() && At16(stream, bofEnd) == 0x0086) {
        bofEnd += 4 + At16(stream, bofEnd + 2);
    }
    EncryptedStream out;
    out.Plain = stream.substr(0, bofEnd) + filePass + stream.substr(bofEnd);
    // Each BOUNDSHEET names where its sheet begins, now further on.
    for (std::size_t at = 0; at + 4 <= out.Plain.size();) {
        const std::uint16_t type = At16(out.Plain, at);
        if (type == 0x000A) {
            break;
        }
        if (type == 0x0085) {
            const std::uint32_t offset =
                At16(out.Plain, at + 4) | static_cast<std::uint32_t>(At16(out.Plain, at + 6)) << 16;
            out.Plain.replace(at + 4, 4, U32(offset + static_cast<std::uint32_t>(filePass.size())));
        }
        at += 4 + At16(out.Plain, at + 2);
    }
    // The keystream of the whole stream, block after block.
    std::string keystream;
    // The keystream is indexed from the very start of the stream, headers included, so byte 1030
    // is XORed with byte 6 of block 1.
    for (std::uint32_t block = 0; keystream.size() < out.Plain.size(); ++block) {
        keystream += Rc4(BlockKey(kind, unicode, salt, keyBits, block), std::string(1024, '\0'));
    }
    const std::vector<std::uint16_t> plainTypes = {0x0809, 0x002F, 0x0194, 0x0195,
                                                   0x00E1, 0x0196, 0x0138};
    out.Encrypted = out.Plain;
    for (std::size_t at = bofEnd + filePass.size(); at + 4 <= out.Plain.size();) {
        const std::uint16_t type = At16(out.Plain, at);
        const std::size_t end = at + 4 + At16(out.Plain, at + 2);
        // Only record bodies are encrypted. A BOUNDSHEET keeps its 4-byte offset plain, and the
        // listed types keep their whole body plain because `from` is moved to `end`.
        std::size_t from = at + 4 + (type == 0x0085 ? 4 : 0);
        if (std::find(plainTypes.begin(), plainTypes.end(), type) != plainTypes.end()) {
            from = end;
        }
        for (std::size_t k = from; k < end && k < out.Plain.size(); ++k) {
            out.Encrypted[k] = static_cast<char>(out.Plain[k] ^ keystream[k]);
        }
        at = end;
    }
    return out;
}

} // namespace vellorin::test
