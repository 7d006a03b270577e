// Workbooks encrypted with RC4 and RC4 CryptoAPI (written by XlsEncryptor): opened with the
// password the setting names, they read exactly as the same workbook unencrypted; with
// another, they give the one-line password error. The encryptor is checked against an
// independent decryptor where one is installed.

#include "CompoundFile.h"
#include "Decryption.h"
#include "XlsEncryptor.h"
#include "XlsError.h"
#include "XlsFixture.h"
#include "XlsSource.h"
#include "XlsWorkbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;
using xls::XlsWorkbook;

constexpr const char* kSetting = "VELLORIN_XLS_PASSWORD";

// Sets the password setting (nullopt: unsets it) for the life of the object.
class ScopedPassword {
public:
    explicit ScopedPassword(const std::optional<std::string>& value) {
        if (const char* old = std::getenv(kSetting)) {
            mOld = old;
        }
        Set(value);
    }
    ~ScopedPassword() { Set(mOld); }
    ScopedPassword(const ScopedPassword&) = delete;
    ScopedPassword& operator=(const ScopedPassword&) = delete;

private:
    static void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(kSetting, value->c_str(), 1);
        } else {
            unsetenv(kSetting);
        }
    }
    std::optional<std::string> mOld;
};

std::string Cell(std::uint16_t type, std::uint16_t row, std::uint16_t col,
                 const std::string& rest) {
    return Record(type, U16(row) + U16(col) + U16(1) + rest);
}

// An SST of `count` strings whose data goes on in a CONTINUE record in the middle of a
// string's characters (where the characters go on with a flags byte of their own).
std::string SstAcrossContinue(std::size_t count) {
    std::string data =
        U32(static_cast<std::uint32_t>(count)) + U32(static_cast<std::uint32_t>(count));
    std::size_t cut = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string text = "shared string " + std::to_string(k) + " of the encrypted book";
        if (k == count / 2) {
            cut = data.size() + 3 + 5; // 5 characters into this string
        }
        data += BiffText(text);
    }
    return Record(0x00FC, data.substr(0, cut)) + Record(0x003C, '\0' + data.substr(cut));
}

// Two worksheets of a few kilobytes, so that records cross the 1024-byte blocks: strings from
// the SST, numbers, inline text; a write reservation and an INTERFACEHDR in the globals.
std::string PlainStream() {
    std::string first;
    for (std::uint16_t row = 0; row < 150; ++row) {
        first += Cell(0x00FD, row, 0, U32(row % 120));
        first += Cell(0x0203, row, 1, F64(row * 1.25));
    }
    const std::string second =
        Cell(0x0204, 0, 0, BiffText("second sheet")) + Cell(0x0203, 1, 0, F64(42));
    const std::string globals =
        Record(0x0086, "") + Record(0x00E1, U16(1200)) + SstAcrossContinue(120);
    return WorkbookStream({{"Data", first}, {"Second", second}}, globals);
}

struct Opened {
    std::vector<std::string> Tags, Sheets, Styles;
};

Opened Open(const std::string& bytes) {
    XlsWorkbook workbook(bytes, "book.xls");
    Opened opened;
    for (std::size_t i = 0; i < workbook.SheetCount(); ++i) {
        opened.Tags.push_back(workbook.WorksheetStartTag(i));
        XlsWorkbook::Texts texts = workbook.Worksheet(i);
        opened.Sheets.push_back(texts.Sheet.Text);
        opened.Styles.push_back(texts.Styles);
    }
    return opened;
}

void ExpectSame(const Opened& got, const Opened& expected) {
    EXPECT_EQ(got.Tags, expected.Tags);
    EXPECT_EQ(got.Sheets, expected.Sheets);
    EXPECT_EQ(got.Styles, expected.Styles);
}

struct Kind {
    const char* Name;
    Rc4Kind Cipher;
    std::uint32_t KeyBits;
};

const std::vector<Kind> kKinds = {
    {"RC4", Rc4Kind::Rc4, 128},
    {"RC4 CryptoAPI, 128-bit key", Rc4Kind::CryptoApi, 128},
    {"RC4 CryptoAPI, 56-bit key", Rc4Kind::CryptoApi, 56},
    {"RC4 CryptoAPI, 40-bit key", Rc4Kind::CryptoApi, 40},
};

TEST(EncryptedXls, TheDefaultPasswordOpensItAsThePlainWorkbook) {
    const ScopedPassword unset(std::nullopt);
    const std::string plain = PlainStream();
    ASSERT_GT(plain.size(), 4096u);
    const Opened expected = Open(CompoundFileWith(plain));
    ASSERT_EQ(expected.Tags.size(), 2u);
    ASSERT_NE(expected.Sheets[0].find("shared string 60 of the encrypted book"), std::string::npos);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const EncryptedStream stream =
            EncryptStream(plain, kind.Cipher, u"VelvetSweatshop", kind.KeyBits);
        const std::string bytes = CompoundFileWith(stream.Encrypted);
        xls::CompoundFile file(bytes, "book.xls", &xls::DecryptedWorkbookStream);
        EXPECT_TRUE(file.Decrypted());
        EXPECT_TRUE(file.Read(0, file.StreamSize()) == stream.Plain) << "decrypted stream differs";
        EXPECT_EQ(ListXls(bytes, "book.xls"), (std::vector<std::string>{"Data", "Second"}));
        ExpectSame(Open(bytes), expected);
    }
}

TEST(EncryptedXls, ThePasswordSettingChoosesThePasswordTried) {
    struct Case {
        const char* Name;
        std::u16string Password;            // the workbook's
        std::optional<std::string> Setting; // VELLORIN_XLS_PASSWORD, UTF-8
        bool Opens;
    };
    const std::vector<Case> cases = {
        {"another password, setting unset", u"Secret", std::nullopt, false},
        {"another password, the setting names it", u"Secret", "Secret", true},
        {"the setting replaces the default password", u"VelvetSweatshop", "Secret", false},
        {"no password, setting empty", u"", "", true},
        {"no password, setting unset", u"", std::nullopt, false},
        {"a password beyond ASCII", u"Gr\u00F6\u00DFe \u2713",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x9C\x93",
         true},
        {"a password beyond 16 bits", u"key \U0001F511", "key \xF0\x9F\x94\x91", true},
    };
    const std::string plain = PlainStream();
    const Opened expected = Open(CompoundFileWith(plain));
    for (const Kind& kind : {kKinds[0], kKinds[1]}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.Name) + ": " + c.Name);
            const std::string bytes = CompoundFileWith(
                EncryptStream(plain, kind.Cipher, c.Password, kind.KeyBits).Encrypted);
            const ScopedPassword setting(c.Setting);
            if (c.Opens) {
                ExpectSame(Open(bytes), expected);
                continue;
            }
            try {
                XlsWorkbook workbook(bytes, "book.xls");
                ADD_FAILURE() << "opened";
            } catch (const xls::XlsError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "book.xls: this workbook is protected with a password and cannot be "
                          "read");
            }
        }
    }
}

// The encryptor checked by another program's decryptor: Debian's msoffcrypto-tool must turn
// each encrypted stream back into the plain one (with FILEPASS blanked, as it leaves it).
TEST(EncryptedXls, AnIndependentDecryptorReadsTheEncryptedFixtures) {
    if (std::system("/usr/bin/python3 -c 'import msoffcrypto, olefile' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3-msoffcrypto-tool is not installed";
    }
    const fs::path folder =
        fs::temp_directory_path() / ("vellorin-encrypted-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "decrypt.py";
    std::ofstream(script) << "import io, sys, msoffcrypto, olefile\n"
                             "office = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                             "office.load_key(password=sys.argv[3])\n"
                             "out = io.BytesIO()\n"
                             "office.decrypt(out)\n"
                             "out.seek(0)\n"
                             "stream = olefile.OleFileIO(out).openstream('Workbook').read()\n"
                             "open(sys.argv[2], 'wb').write(stream)\n";
    const std::string plain = PlainStream();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const EncryptedStream stream =
            EncryptStream(plain, kind.Cipher, u"VelvetSweatshop", kind.KeyBits);
        const fs::path in = folder / "in.xls", out = folder / "out.bin";
        std::ofstream(in, std::ios::binary) << CompoundFileWith(stream.Encrypted);
        fs::remove(out);
        const std::string command = "/usr/bin/python3 " + script.string() + " " + in.string() +
                                    " " + out.string() + " VelvetSweatshop";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string expected = stream.Plain;
        const std::size_t filePass = expected.find(std::string("\x2F\x00", 2));
        ASSERT_NE(filePass, std::string::npos);
        const std::size_t length = static_cast<unsigned char>(expected[filePass + 2]) |
                                   static_cast<unsigned char>(expected[filePass + 3]) << 8;
        expected.replace(filePass, 2, std::string(2, '\0'));
        expected.replace(filePass + 4, length, std::string(length, '\0'));
        EXPECT_TRUE(ReadBytes(out) == expected) << "msoffcrypto decrypts it differently";
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace vellorin::test
