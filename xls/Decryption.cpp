#include "Decryption.h"

#include "LateLibrary.h"
#include "RecordReader.h"
#include "RecordTypes.h"
#include "XlsError.h"

#include <gcrypt.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace vellorin::xls {

namespace {

// The settings of this reader that come from the environment: a variable and the value used
// when it is unset.
struct Setting {
    const char* Variable;
    const char* Default;
};

// Excel's built-in password: a workbook saved with it (write reservation, a protected
// structure, some other programs' files) opens in Excel without a question.
constexpr Setting kPasswordSetting{"VELLORIN_XLS_PASSWORD", "VelvetSweatshop"};

// libgcrypt, loaded when the first encrypted workbook is met: most workbooks are not.
struct Gcrypt {
    decltype(&::gcry_check_version) CheckVersion = nullptr;
    decltype(&::gcry_control) Control = nullptr;
    decltype(&::gcry_md_hash_buffer) HashBuffer = nullptr;
    decltype(&::gcry_cipher_open) CipherOpen = nullptr;
    decltype(&::gcry_cipher_setkey) CipherSetKey = nullptr;
    decltype(&::gcry_cipher_encrypt) CipherEncrypt = nullptr;
    decltype(&::gcry_cipher_close) CipherClose = nullptr;
    bool Loaded = false;
};

const Gcrypt& LoadGcrypt() {
    static Gcrypt gcrypt;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        void* library = dlopen("libgcrypt.so.20", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            return;
        }
        gcrypt.Loaded = FindIn(library, "gcry_check_version", gcrypt.CheckVersion) &&
                        FindIn(library, "gcry_control", gcrypt.Control) &&
                        FindIn(library, "gcry_md_hash_buffer", gcrypt.HashBuffer) &&
                        FindIn(library, "gcry_cipher_open", gcrypt.CipherOpen) &&
                        FindIn(library, "gcry_cipher_setkey", gcrypt.CipherSetKey) &&
                        FindIn(library, "gcry_cipher_encrypt", gcrypt.CipherEncrypt) &&
                        FindIn(library, "gcry_cipher_close", gcrypt.CipherClose);
        if (!gcrypt.Loaded) {
            return;
        }
        // The library must be initialised once in a process; another user may have done it.
        gcrypt.Loaded = gcrypt.CheckVersion(nullptr) != nullptr;
        if (gcrypt.Loaded && !gcrypt.Control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcrypt.Control(GCRYCTL_DISABLE_SECMEM, 0);
            gcrypt.Control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
    return gcrypt;
}

// The bytes of a password as the keys hash it: UTF-16LE, from UTF-8 (a byte that starts no
// valid sequence stands for U+FFFD).
std::string Utf16Le(std::string_view text) {
    const iconv_t handle = iconv_open("UTF-16LE", "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw XlsError("cannot convert a password to UTF-16 (iconv has no UTF-8 to UTF-16LE)");
    }
    // Every byte gives at most one 16-bit unit.
    std::string out(2 * text.size(), '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0 &&
           iconv(handle, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        *to++ = '\xFD';
        *to++ = '\xFF';
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv_close(handle);
    out.resize(out.size() - outLeft);
    return out;
}

XlsError Damaged(const std::string& fileName, const std::string& why) {
    return XlsError(fileName + ": the workbook's encryption record (FILEPASS) is damaged (" + why +
                    ")");
}

// What a FILEPASS record of an RC4 kind holds.
struct Rc4Header {
    bool CryptoApi = false;
    std::string Salt;         // 16 bytes
    std::string Verifier;     // 16 bytes, encrypted
    std::string VerifierHash; // encrypted: an MD5 hash (16 bytes), a SHA-1 hash (20 bytes)
    std::size_t KeyBytes = 16;
};

Rc4Header ReadFilePass(std::string_view data, const std::string& fileName) {
    if (data.size() < 2) {
        throw Damaged(fileName, std::to_string(data.size()) + " bytes long");
    }
    // 0: XOR obfuscation, which hides the password in the file itself; it is not read here.
    if (Read16(data, 0) != 1) {
        throw XlsError(PasswordMessage(fileName));
    }
    if (data.size() < 6) {
        throw Damaged(fileName, std::to_string(data.size()) + " bytes long");
    }
    const std::uint16_t major = Read16(data, 2);
    const std::uint16_t minor = Read16(data, 4);
    Rc4Header header;
    if (major == 1 && minor == 1) {
        // Salt, encrypted verifier and encrypted verifier hash, 16 bytes each.
        if (data.size() < 54) {
            throw Damaged(fileName, std::to_string(data.size()) + " bytes, 54 needed");
        }
        header.Salt = data.substr(6, 16);
        header.Verifier = data.substr(22, 16);
        header.VerifierHash = data.substr(38, 16);
        return header;
    }
    if ((major < 2 || major > 4) || minor != 2) {
        throw XlsError(fileName +
                       ": this workbook is protected with a password by an encryption "
                       "that cannot be read (version " +
                       std::to_string(major) + "." + std::to_string(minor) + ")");
    }
    // Flags, the size of the encryption header, the header (eight 32-bit fields and the name
    // of the cryptographic provider), then the verifier.
    header.CryptoApi = true;
    if (data.size() < 14) {
        throw Damaged(fileName, std::to_string(data.size()) + " bytes long");
    }
    const std::uint64_t headerSize = Read32(data, 10);
    if (headerSize < 32 || 14 + headerSize > data.size()) {
        throw Damaged(fileName, "an encryption header of " + std::to_string(headerSize) +
                                    " bytes in a record of " + std::to_string(data.size()));
    }
    const std::uint32_t algorithm = Read32(data, 14 + 8);
    const std::uint32_t hash = Read32(data, 14 + 12);
    std::uint32_t keyBits = Read32(data, 14 + 16);
    if ((algorithm != 0 && algorithm != 0x6801) || (hash != 0 && hash != 0x8004)) {
        throw XlsError(fileName + ": this workbook is protected with a password by an encryption "
                                  "that cannot be read (not RC4 with SHA-1)");
    }
    keyBits = keyBits == 0 ? 40 : keyBits;
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) {
        throw Damaged(fileName, "a key of " + std::to_string(keyBits) + " bits");
    }
    header.KeyBytes = keyBits / 8;
    // Salt size, salt, encrypted verifier, verifier hash size, encrypted verifier hash.
    const std::size_t verifier = static_cast<std::size_t>(14 + headerSize);
    if (data.size() - verifier < 60) {
        throw Damaged(fileName, "its verifier is cut short");
    }
    if (Read32(data, verifier) != 16 || Read32(data, verifier + 36) != 20) {
        throw Damaged(fileName, "a salt of " + std::to_string(Read32(data, verifier)) +
                                    " bytes, a verifier hash of " +
                                    std::to_string(Read32(data, verifier + 36)));
    }
    header.Salt = data.substr(verifier + 4, 16);
    header.Verifier = data.substr(verifier + 20, 16);
    header.VerifierHash = data.substr(verifier + 40, 20);
    return header;
}

// The RC4 key of each 1024-byte block of the stream, derived from the password and the salt.
class BlockKeys {
public:
    BlockKeys(const Gcrypt& gcrypt, const Rc4Header& header, const std::string& password)
        : mGcrypt(gcrypt), mCryptoApi(header.CryptoApi), mKeyBytes(header.KeyBytes) {
        const std::string unicode = Utf16Le(password);
        if (mCryptoApi) {
            // H0 = SHA-1(salt + password)
            mBase = Hash(GCRY_MD_SHA1, header.Salt + unicode);
        } else {
            // H0 = MD5(password); the first 5 bytes of MD5(16 times (5 bytes of H0 + salt)).
            const std::string h0 = Hash(GCRY_MD_MD5, unicode).substr(0, 5);
            std::string repeated;
            for (int k = 0; k < 16; ++k) {
                repeated += h0 + header.Salt;
            }
            mBase = Hash(GCRY_MD_MD5, repeated).substr(0, 5);
        }
    }

    std::string Key(std::uint32_t block) const {
        std::string input = mBase;
        for (int k = 0; k < 4; ++k) {
            input += static_cast<char>((block >> (8 * k)) & 0xFF);
        }
        if (!mCryptoApi) {
            return Hash(GCRY_MD_MD5, input); // all 128 bits
        }
        std::string key = Hash(GCRY_MD_SHA1, input).substr(0, mKeyBytes);
        if (mKeyBytes == 5) {
            key.append(11, '\0'); // a 40-bit key is used as 128 bits, the rest zero
        }
        return key;
    }

    std::string Hash(int algorithm, const std::string& bytes) const {
        std::string digest(algorithm == GCRY_MD_MD5 ? 16 : 20, '\0');
        mGcrypt.HashBuffer(algorithm, digest.data(), bytes.data(), bytes.size());
        return digest;
    }

private:
    const Gcrypt& mGcrypt;
    bool mCryptoApi;
    std::size_t mKeyBytes;
    std::string mBase;
};

// The RC4 keystream of the stream, from offset 0, rekeyed at each 1024-byte block.
class Keystream {
public:
    static constexpr std::size_t kBlockSize = 1024;

    Keystream(const Gcrypt& gcrypt, const BlockKeys& keys, const std::string& fileName)
        : mGcrypt(gcrypt), mKeys(keys), mFileName(fileName) {
        if (mGcrypt.CipherOpen(&mHandle, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0) != 0) {
            mHandle = nullptr;
            throw XlsError(mFileName + ": cannot decrypt the workbook (the cryptography library "
                                       "libgcrypt refuses RC4)");
        }
    }
    ~Keystream() {
        if (mHandle) {
            mGcrypt.CipherClose(mHandle);
        }
    }
    Keystream(const Keystream&) = delete;
    Keystream& operator=(const Keystream&) = delete;

    // The first `size` bytes of block 0's keystream, in place over `bytes`.
    void Start(char* bytes, std::size_t size) {
        Rekey(0);
        Encrypt(bytes, size);
    }

    // XORs `size` bytes at stream offset `offset` with the keystream there. Calls must come
    // in increasing offsets for each block's keystream to be made once.
    void Apply(char* bytes, std::uint64_t offset, std::size_t size) {
        while (size > 0) {
            const std::uint64_t block = offset / kBlockSize;
            if (block != mBlock) {
                Rekey(static_cast<std::uint32_t>(block));
                mBytes.fill(0);
                Encrypt(reinterpret_cast<char*>(mBytes.data()), mBytes.size());
                mBlock = block;
            }
            const std::size_t at = static_cast<std::size_t>(offset % kBlockSize);
            const std::size_t count = std::min(size, kBlockSize - at);
            for (std::size_t k = 0; k < count; ++k) {
                bytes[k] = static_cast<char>(static_cast<unsigned char>(bytes[k]) ^ mBytes[at + k]);
            }
            bytes += count;
            offset += count;
            size -= count;
        }
    }

private:
    void Rekey(std::uint32_t block) {
        const std::string key = mKeys.Key(block);
        if (mGcrypt.CipherSetKey(mHandle, key.data(), key.size()) != 0) {
            throw XlsError(mFileName + ": cannot decrypt the workbook (the cryptography library "
                                       "libgcrypt refuses its key)");
        }
    }
    void Encrypt(char* bytes, std::size_t size) {
        if (mGcrypt.CipherEncrypt(mHandle, bytes, size, nullptr, 0) != 0) {
            throw XlsError(mFileName + ": cannot decrypt the workbook");
        }
    }

    const Gcrypt& mGcrypt;
    const BlockKeys& mKeys;
    const std::string& mFileName;
    gcry_cipher_hd_t mHandle = nullptr;
    std::uint64_t mBlock = UINT64_MAX;
    std::array<unsigned char, kBlockSize> mBytes{};
};

bool PasswordOpens(const Gcrypt& gcrypt, const Rc4Header& header, const BlockKeys& keys,
                   const std::string& fileName) {
    // The verifier and its hash are one run of block 0's keystream.
    std::string both = header.Verifier + header.VerifierHash;
    Keystream stream(gcrypt, keys, fileName);
    stream.Start(both.data(), both.size());
    const std::string hash =
        keys.Hash(header.CryptoApi ? GCRY_MD_SHA1 : GCRY_MD_MD5, both.substr(0, 16));
    return hash == std::string_view(both).substr(16);
}

// Records whose data is never encrypted.
bool Unencrypted(std::uint16_t type) {
    switch (type) {
    case RecordType::Bof:
    case RecordType::FilePass:
    case 0x0194: // USREXCL
    case 0x0195: // FILELOCK
    case 0x00E1: // INTERFACEHDR
    case 0x0196: // RRDINFO
    case 0x0138: // RRDHEAD
        return true;
    default:
        return false;
    }
}

constexpr std::uint16_t kWriteProtect = 0x0086;

} // namespace

namespace {

thread_local std::optional<std::string> gScopedPassword;

} // namespace

PasswordScope::PasswordScope(std::string password) : mBefore(std::move(gScopedPassword)) {
    gScopedPassword = std::move(password);
}

PasswordScope::~PasswordScope() {
    gScopedPassword = std::move(mBefore);
}

std::string WorkbookPassword() {
    if (gScopedPassword) {
        return *gScopedPassword;
    }
    const char* value = std::getenv(kPasswordSetting.Variable);
    return value ? value : kPasswordSetting.Default;
}

std::optional<std::string> DecryptedWorkbookStream(const CompoundFile& file,
                                                   const std::string& fileName) {
    const std::uint64_t size = file.StreamSize();
    const auto header = [&](std::uint64_t at, std::uint16_t& type, std::uint16_t& length) {
        char bytes[4];
        if (file.ReadInto(at, bytes, 4) != 4) {
            return false;
        }
        type = Read16(std::string_view(bytes, 4), 0);
        length = Read16(std::string_view(bytes, 4), 2);
        return true;
    };
    // A BIFF8 BOF, then perhaps a WRITEPROTECT, then FILEPASS: the look goes no further.
    std::uint16_t type = 0, length = 0;
    if (!header(0, type, length) || type != RecordType::Bof ||
        Read16(file.Read(4, 2), 0) != 0x0600) {
        return std::nullopt;
    }
    std::uint64_t at = 4 + std::uint64_t{length};
    for (int k = 0;; ++k) {
        if (k == 8 || !header(at, type, length)) {
            return std::nullopt;
        }
        if (type == RecordType::FilePass) {
            break;
        }
        if (type != kWriteProtect && !Unencrypted(type)) {
            return std::nullopt;
        }
        at += 4 + std::uint64_t{length};
    }
    const std::uint64_t filePassEnd = at + 4 + length;
    if (filePassEnd > size) {
        throw XlsError(fileName + ": record FILEPASS at offset " + std::to_string(at) +
                       " runs past the end of the workbook stream");
    }
    const Rc4Header rc4 = ReadFilePass(file.Read(at + 4, length), fileName);

    const Gcrypt& gcrypt = LoadGcrypt();
    if (!gcrypt.Loaded) {
        throw XlsError(fileName + ": cannot open an encrypted workbook without the cryptography "
                                  "library libgcrypt (Debian package libgcrypt20)");
    }
    const BlockKeys keys(gcrypt, rc4, WorkbookPassword());
    if (!PasswordOpens(gcrypt, rc4, keys, fileName)) {
        throw XlsError(PasswordMessage(fileName));
    }

    // The whole stream, then each record after FILEPASS decrypted where it lies. Headers are
    // plain, and so are a few records and a BOUNDSHEET's offset of its sheet; the keystream
    // runs on under them all the same.
    std::string stream(static_cast<std::size_t>(size), '\0');
    if (file.ReadInto(0, stream.data(), stream.size()) != stream.size()) {
        throw XlsError(fileName + ": the compound file is damaged (its workbook stream cannot "
                                  "be read)");
    }
    Keystream keystream(gcrypt, keys, fileName);
    for (std::uint64_t record = filePassEnd; record + 4 <= size;) {
        const std::string_view head(stream.data() + record, 4);
        const std::uint16_t recordType = Read16(head, 0);
        const std::uint64_t data = record + 4;
        const std::uint64_t end = std::min<std::uint64_t>(data + Read16(head, 2), size);
        if (!Unencrypted(recordType)) {
            const std::uint64_t from = recordType == RecordType::BoundSheet ? data + 4 : data;
            if (from < end) {
                keystream.Apply(stream.data() + from, from, static_cast<std::size_t>(end - from));
            }
        }
        record = data + Read16(head, 2);
    }
    return stream;
}

} // namespace vellorin::xls
