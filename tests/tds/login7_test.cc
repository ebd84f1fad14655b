// LOGIN7 parsing: fields, password de-obfuscation, and records that lie.
#include "login7.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_writer.h"
#include "protocol_error.h"
#include "text_codec.h"

namespace standin::tds {
namespace {

// The client's scrambling, written out independently of the server's code.
std::vector<std::uint8_t> Scramble(const std::string& password) {
  std::vector<std::uint8_t> bytes = Utf8ToUtf16Le(password);
  // Each byte, the zero high bytes of ASCII characters included, has its two nibbles swapped and
  // is then XORed with 0xA5, so 'S' (0x53) becomes 0x35 and then 0x90.
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
  return bytes;
}

// The defaults describe a password login; each test changes only the fields it is about, and
// BuildLogin7({}) uses them all as they stand.
struct LoginFields {
  std::string host = "WS01", user = "jailer", password = "S3cret!", app = "Synch",
              server = "127.0.0.1", language = "", database = "JAIL";
  bool integrated = false;
  // Appended after every variable part; its offset follows them, and its length goes in cbSSPI or
  // in cbSSPILong.
  std::vector<std::uint8_t> sspi = {};
  bool long_sspi_length = false;  // the length in cbSSPILong, 0xFFFF in cbSSPI
};

// Lays out the fixed header, then the variable parts in the header's order, then the security
// token, and writes the total length into the first four bytes last, once it is known.
std::vector<std::uint8_t> BuildLogin7(const LoginFields& f) {
  // The fixed fields take 36 bytes, nine offset/length pairs 36, the client id 6, the token's pair
  // 4, two more pairs 8 and cbSSPILong 4, which adds up to 94.
  constexpr std::size_t kFixed = 94;
  // The empty sixth part still gets an offset/length pair but no bytes; the password is scrambled
  // before it is placed.
  std::vector<std::vector<std::uint8_t>> parts = {
      Utf8ToUtf16Le(f.host), Utf8ToUtf16Le(f.user),     Scramble(f.password),
      Utf8ToUtf16Le(f.app),  Utf8ToUtf16Le(f.server),   {},
      Utf8ToUtf16Le("ODBC"), Utf8ToUtf16Le(f.language), Utf8ToUtf16Le(f.database)};
  ByteWriter out;
  out.U32(0);  // length, patched below
  out.U32(0x74000004);
  out.U32(8192);
  for (int i = 0; i < 3; ++i) out.U32(0);  // program version, pid, connection id
  out.U8(0xE0);
  // Only the 0x80 bit differs between a password login and an integrated one.
  out.U8(f.integrated ? 0x83 : 0x03);
  out.U8(0);
  out.U8(0);
  out.U32(0);
  out.U32(0x409);
  // Offsets count from the record's start, so the first part lands at 94; lengths are in UTF-16
  // characters, half the byte count.
  std::size_t offset = kFixed;
  for (const auto& part : parts) {
    out.U16(static_cast<std::uint16_t>(offset));
    out.U16(static_cast<std::uint16_t>(part.size() / 2));
    offset += part.size();
  }
  for (int i = 0; i < 6; ++i) out.U8(0);  // client id
  out.U16(static_cast<std::uint16_t>(offset));
  // With long_sspi_length this field holds 0xFFFF and the real length goes in the 32-bit field
  // written below, which is zero otherwise.
  out.U16(f.long_sspi_length ? 0xFFFF : static_cast<std::uint16_t>(f.sspi.size()));
  for (int i = 0; i < 2; ++i) {  // attach file, change password
    // Both zero-length parts point just past the security token, so their offsets stay inside the
    // record.
    out.U16(static_cast<std::uint16_t>(offset + f.sspi.size()));
    out.U16(0);
  }
  out.U32(f.long_sspi_length ? static_cast<std::uint32_t>(f.sspi.size()) : 0);
  for (const auto& part : parts) out.Append(part);
  out.Append(f.sspi);
  std::vector<std::uint8_t> bytes = out.Release();
  // Little-endian: the 172-byte default record writes AC 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bytes.size() >> (8 * i));
  return bytes;
}

TEST(Login7Test, ReadsEveryFieldTheServerUses) {
  LoginFields fields;
  // Characters beyond ASCII make the round trip cover UTF-16 encoding as well as the scramble.
  fields.password = "Zoë ✓ pw";
  fields.language = "us_english";
  Login7 login = ParseLogin7(BuildLogin7(fields));
  EXPECT_EQ(login.tds_version, 0x74000004u);
  EXPECT_EQ(login.packet_size, 8192u);
  EXPECT_EQ(login.host_name, "WS01");
  EXPECT_EQ(login.user_name, "jailer");
  EXPECT_EQ(login.password, "Zoë ✓ pw");
  EXPECT_EQ(login.app_name, "Synch");
  EXPECT_EQ(login.language, "us_english");
  EXPECT_EQ(login.database, "JAIL");
}

TEST(Login7Test, AnIntegratedLoginCarriesTheClientsFirstSecurityToken) {
  LoginFields fields;
  fields.user = fields.password = "";
  fields.integrated = true;
  fields.sspi = {0x60, 0x82, 0x02, 0x01, 0x00, 0xFF};
  Login7 login = ParseLogin7(BuildLogin7(fields));
  EXPECT_TRUE(login.integrated);
  EXPECT_EQ(login.sspi, fields.sspi);
  EXPECT_EQ(login.user_name, "");
  EXPECT_EQ(login.database, "JAIL");

  fields.long_sspi_length = true;
  // 70000 bytes do not fit cbSSPI's 16 bits, so the parser must take the length from cbSSPILong.
  fields.sspi.assign(70000, 0x5A);
  EXPECT_EQ(ParseLogin7(BuildLogin7(fields)).sspi, fields.sspi);

  // With the integrated bit clear the token bytes are still sent, yet the parse yields no token.
  fields.integrated = false;
  EXPECT_FALSE(ParseLogin7(BuildLogin7(fields)).integrated);
  EXPECT_TRUE(ParseLogin7(BuildLogin7(fields)).sspi.empty());
}

TEST(Login7Test, DeobfuscatesPasswords) {
  for (const std::string password : {"", "a", "S3cret!", "pässwörd", "€uro"}) {
    EXPECT_EQ(DeobfuscatePassword(Scramble(password)), password);
  }
  // 'a' (61 00) scrambles to B3 A5.
  const std::vector<std::uint8_t> a = {0xB3, 0xA5};
  EXPECT_EQ(DeobfuscatePassword(a), "a");
}

TEST(Login7Test, RejectsRecordsThatPointOutsideThemselves) {
  // The 172-byte default record; each case below overwrites one byte of a copy of it.
  const std::vector<std::uint8_t> good = BuildLogin7({});
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // The pairs start at byte 36, so byte 40 is the user name offset's low byte (0xF0 points at
  // 240), byte 70 is the database length's low byte (255 characters), and byte 1 turns the stated
  // length into 0x7FAC.
  const Case cases[] = {
      {"user name offset beyond the end", 40, 0xF0},
      {"database length beyond the end", 70, 0xFF},
      {"record length beyond the message", 1, 0x7F},
  };
  LoginFields integrated;
  integrated.integrated = true;
  integrated.sspi = {1, 2, 3, 4};
  std::vector<std::uint8_t> token_beyond_end = BuildLogin7(integrated);
  // Four token bytes follow, but the length now claims 240.
  token_beyond_end[80] = 0xF0;  // cbSSPI
  EXPECT_THROW(ParseLogin7(token_beyond_end), ProtocolError) << "security token beyond the end";
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_THROW(ParseLogin7(bad), ProtocolError) << c.what;
  }
  // Fifty bytes end inside the 94-byte fixed header, while the length field still says 172.
  EXPECT_THROW(ParseLogin7(std::vector<std::uint8_t>(good.begin(), good.begin() + 50)),
               ProtocolError);
}

}  // namespace
}  // namespace standin::tds
