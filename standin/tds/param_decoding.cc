/*
 * Decodes one RPC parameter from a shared ByteReader: the name, the status byte, then TYPE_INFO
 * into a TypeInfo. ReadParam then passes the value to one of four readers, chosen by SqlType id:
 * decimal, date/time, character/binary, or fixed-size. Each reader must consume exactly its
 * value's bytes, or the next parameter starts at the wrong place. A NULL leaves the Value empty.
 * Range and length checks throw ProtocolError, and recognised but unhandled types throw
 * UnsupportedRequest.
 */
#include "param_decoding.h"

#include <cstring>
#include <optional>
#include <string>

#include "protocol_error.h"
#include "scaled_decimal.h"
#include "temporal.h"
#include "text_codec.h"
#include "unsupported_request.h"
#include "wire_type.h"

namespace standin::tds {
namespace {

// Bit 0 of the status byte marks an output (by-reference) parameter.
constexpr std::uint8_t kStatusByRef = 0x01;
// A PLP total length of all ones marks a NULL value.
constexpr std::uint64_t kPlpNull = ~std::uint64_t{0};

// The ranges of the date and time types: datetime counts days from 1900-01-01
// back to 1753-01-01, date and datetime2 from 0001-01-01 up to 9999-12-31.
constexpr std::int32_t kFirstDateTimeDay = -53690;
constexpr std::int32_t kLastDateTimeDay = 2958463;
// Ticks come at 300 per second, so a valid tick count is below 25,920,000.
constexpr std::uint32_t kTicksPerDay = 300 * 86400;
constexpr std::uint16_t kMinutesPerDay = 24 * 60;
constexpr std::int32_t kLastDate = 3652058;
constexpr std::uint64_t kSecondsPerDay = 86400;

// What TYPE_INFO says about the parameter, beyond its SqlType.
struct TypeInfo {
  // The raw wire type byte. The readers branch on it where SqlType alone cannot tell which length
  // form follows.
  WireType code;
  SqlType type;
  // For length-prefixed types this is the size the value must match. For fixed types it is the
  // value's size.
  std::uint32_t max_bytes = 0;  // declared length; 0xFFFF marks a PLP value
  // Chooses UTF-16LE over code page 1252 when has_text is set.
  bool unicode = false;
  // When set, the value is decoded to a string. Otherwise the bytes are kept raw.
  bool has_text = false;
};

// Shifts the value's top byte into bit 63, then shifts back arithmetically. Example: 0xFFFF with
// bytes 2 becomes 0xFFFF000000000000, and shifting back by 48 gives -1. bytes must be 1 to 8.
std::int64_t SignExtend(std::uint64_t v, int bytes) {
  int shift = 64 - 8 * bytes;
  return static_cast<std::int64_t>(v << shift) >> shift;
}

// Builds the value from the last byte to the first: {0x34, 0x12} gives 0x1234. Only up to 8 bytes
// fit.
std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | bytes[i];
  return v;
}

// Maps an IntN size byte to its integer type. Any size but 1, 2, 4 or 8 throws.
TypeId IntegerOfSize(std::uint32_t size) {
  switch (size) {
    case 1:
      return TypeId::TinyInt;
    case 2:
      return TypeId::SmallInt;
    case 4:
      return TypeId::Int;
    case 8:
      return TypeId::BigInt;
  }
  throw ProtocolError("bad integer size " + std::to_string(size));
}

// The declared length of a character or binary type: characters for text, bytes otherwise.
std::int32_t DeclaredLength(std::uint32_t max_bytes, bool unicode) {
  // A declared 0xFFFF marks a max type. UTF-16 uses two bytes per character, so 100 bytes means 50
  // characters.
  if (max_bytes == 0xFFFF) return SqlType::kMaxLength;
  return static_cast<std::int32_t>(unicode ? max_bytes / 2 : max_bytes);
}

// Reads the type code, then whatever that type carries in TYPE_INFO (a length, precision and
// scale, or a collation), leaving `in` at the value. fixed covers types with nothing more.
// character reads a 2- or 4-byte length and skips the 5-byte collation. text and ntext get
// declared length 0.
TypeInfo ReadTypeInfo(ByteReader& in) {
  TypeInfo info{static_cast<WireType>(in.U8()), {}};
  auto fixed = [&](TypeId id, std::uint32_t size) {
    info.type = MakeType(id);
    info.max_bytes = size;
  };
  auto character = [&](TypeId id, bool unicode, bool long_length) {
    info.max_bytes = long_length ? in.U32() : in.U16();
    in.Skip(5);  // collation
    info.unicode = unicode;
    info.has_text = true;
    info.type = MakeType(id, long_length ? 0 : DeclaredLength(info.max_bytes, unicode));
  };
  switch (info.code) {
    // A NULL-typed parameter is read as length-prefixed with a declared size of 0. ReadFixedBody
    // then accepts only a zero length byte, which yields NULL.
    case kNull:
      fixed(TypeId::Int, 0);
      break;
    case kInt1:
      fixed(TypeId::TinyInt, 1);
      break;
    case kBit:
      fixed(TypeId::Bit, 1);
      break;
    case kInt2:
      fixed(TypeId::SmallInt, 2);
      break;
    case kInt4:
      fixed(TypeId::Int, 4);
      break;
    case kInt8:
      fixed(TypeId::BigInt, 8);
      break;
    case kFloat4:
      fixed(TypeId::Real, 4);
      break;
    case kFloat8:
      fixed(TypeId::Float, 8);
      break;
    case kMoney:
      fixed(TypeId::Money, 8);
      break;
    case kMoney4:
      fixed(TypeId::SmallMoney, 4);
      break;
    case kDateTime:
      fixed(TypeId::DateTime, 8);
      break;
    case kDateTime4:
      fixed(TypeId::SmallDateTime, 4);
      break;
    // The size byte is both the declared width and the size the value's own length byte must
    // match.
    case kIntN:
      info.max_bytes = in.U8();
      info.type = MakeType(IntegerOfSize(info.max_bytes));
      break;
    case kBitN:
      info.max_bytes = in.U8();
      info.type = MakeType(TypeId::Bit);
      break;
    // Any size other than 4 becomes Float. The value's length must still equal this size.
    case kFloatN:
      info.max_bytes = in.U8();
      info.type = MakeType(info.max_bytes == 4 ? TypeId::Real : TypeId::Float);
      break;
    case kMoneyN:
      info.max_bytes = in.U8();
      info.type = MakeType(info.max_bytes == 4 ? TypeId::SmallMoney : TypeId::Money);
      break;
    case kDateTimeN:
      info.max_bytes = in.U8();
      info.type = MakeType(info.max_bytes == 4 ? TypeId::SmallDateTime : TypeId::DateTime);
      break;
    // The declared size goes unchecked here. ReadFixed requires the value to be 16 bytes.
    case kGuid:
      info.max_bytes = in.U8();
      info.type = MakeType(TypeId::UniqueIdentifier);
      break;
    case kDecimal:
    case kNumeric:
    case kDecimalN:
    // All four codes share a size, precision and scale layout. ReadDecimal uses the value's own
    // length byte rather than this size.
    case kNumericN: {
      info.max_bytes = in.U8();
      std::uint8_t precision = in.U8();
      std::uint8_t scale = in.U8();
      if (precision < 1 || precision > 38 || scale > precision)
        throw ProtocolError("bad decimal precision");
      info.type = MakeType(TypeId::Decimal, 0, precision, scale);
      break;
    }
    // date carries no extra TYPE_INFO bytes.
    case kDateN:
      info.type = MakeType(TypeId::Date);
      break;
    case kTimeN:
    case kDateTime2N:
    case kDateTimeOffsetN: {
      // The scale (0 to 7) later decides how many bytes the time part takes.
      std::uint8_t scale = in.U8();
      if (scale > 7) throw ProtocolError("bad time scale");
      // datetimeoffset arrives as the datetime2 of its local time.
      info.type = MakeType(info.code == kTimeN ? TypeId::Time : TypeId::DateTime2, 0, 0, scale);
      break;
    }
    case kBigChar:
      character(TypeId::Char, false, false);
      break;
    case kBigVarChar:
      character(TypeId::VarChar, false, false);
      break;
    case kNChar:
      character(TypeId::NChar, true, false);
      break;
    case kNVarChar:
      character(TypeId::NVarChar, true, false);
      break;
    case kText:
      character(TypeId::Text, false, true);
      break;
    case kNText:
      character(TypeId::NText, true, true);
      break;
    // The short char types have a one-byte length and no collation. They are text but not unicode,
    // so they decode as code page 1252.
    case kChar:
    case kVarChar:
      info.max_bytes = in.U8();
      info.has_text = true;
      info.type = MakeType(info.code == kChar ? TypeId::Char : TypeId::VarChar, info.max_bytes);
      break;
    case kBinary:
    case kVarBinary:
      info.max_bytes = in.U8();
      info.type =
          MakeType(info.code == kBinary ? TypeId::Binary : TypeId::VarBinary, info.max_bytes);
      break;
    case kBigBinary:
    case kBigVarBinary:
      // A declared 0xFFFF makes this a PLP value, read in chunks by ReadStringBytes.
      info.max_bytes = in.U16();
      info.type = MakeType(info.code == kBigBinary ? TypeId::Binary : TypeId::VarBinary,
                           DeclaredLength(info.max_bytes, false));
      break;
    case kImage:
      // image has a 4-byte length and declared length 0.
      info.max_bytes = in.U32();
      info.type = MakeType(TypeId::Image);
      break;
    case kSqlVariant:
      // These codes are valid but unhandled. They raise UnsupportedRequest instead of
      // ProtocolError.
      throw UnsupportedRequest("sql_variant parameters");
    case kXml:
      throw UnsupportedRequest("xml parameters");
    case kUdt:
      throw UnsupportedRequest("CLR type parameters");
    case kTable:
      throw UnsupportedRequest("table-valued parameters");
    default:
      throw ProtocolError("unsupported parameter type " + std::to_string(info.code));
  }
  return info;
}

// The value bytes of a character or binary parameter, or nullopt for NULL.
std::optional<std::vector<std::uint8_t>> ReadStringBytes(ByteReader& in, const TypeInfo& info) {
  // Value lengths come in four forms. text, ntext and image use 4 bytes, with 0xFFFFFFFF for NULL.
  // The short types use 1 byte, with 0xFF for NULL. The remaining types use 2 bytes, with 0xFFFF
  // for NULL. Max types use PLP chunks.
  switch (info.code) {
    case kText:
    case kNText:
    case kImage: {
      std::uint32_t length = in.U32();
      if (length == 0xFFFFFFFF) return std::nullopt;
      auto bytes = in.Take(length);
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case kChar:
    case kVarChar:
    case kBinary:
    case kVarBinary: {
      std::uint8_t length = in.U8();
      if (length == 0xFF) return std::nullopt;
      auto bytes = in.Take(length);
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    default:
      break;
  }
  // Only the 2-byte-length types reach this point; a declared 0xFFFF falls through to PLP.
  if (info.max_bytes != 0xFFFF) {
    std::uint16_t length = in.U16();
    if (length == 0xFFFF) return std::nullopt;
    auto bytes = in.Take(length);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  // The 8-byte total is used only to spot NULL; the value is built from the chunks alone. Each
  // chunk has a 4-byte length, and a zero length ends the list. Example: chunks of 3 and 2, then
  // 0, give 5 bytes.
  std::uint64_t total = in.U64();
  if (total == kPlpNull) return std::nullopt;
  std::vector<std::uint8_t> value;
  while (std::uint32_t chunk = in.U32()) {
    auto bytes = in.Take(chunk);
    value.insert(value.end(), bytes.begin(), bytes.end());
  }
  return value;
}

std::string Text(const std::vector<std::uint8_t>& bytes, bool unicode) {
  return unicode ? Utf16LeToUtf8(bytes) : Cp1252ToUtf8(bytes);
}

// Reads the body of a fixed-size value: `size` bytes, or a length byte first for the N types.
std::optional<std::span<const std::uint8_t>> ReadFixedBody(ByteReader& in, const TypeInfo& info) {
  // The N types, GUID and NULL send a length byte before the value. The plain fixed types send
  // exactly their declared size.
  bool has_length = info.code == kIntN || info.code == kBitN || info.code == kFloatN ||
                    info.code == kMoneyN || info.code == kDateTimeN || info.code == kGuid ||
                    info.code == kNull;
  std::uint32_t size = has_length ? in.U8() : info.max_bytes;
  // A zero length means NULL.
  if (size == 0) return std::nullopt;
  // GUID is exempt here because ReadFixed checks its size itself.
  if (has_length && size != info.max_bytes && info.code != kGuid) {
    throw ProtocolError("value size differs from its declared type");
  }
  return in.Take(size);
}

// The body is read as one little-endian integer, then reinterpreted according to the type.
Value ReadFixed(ByteReader& in, const TypeInfo& info) {
  auto body = ReadFixedBody(in, info);
  if (!body) return {};
  std::uint64_t raw = LittleEndian(*body);
  switch (info.type.id) {
    case TypeId::Real: {
      float f;
      // The low 32 bits are the float's bits. memcpy moves them without breaking aliasing rules.
      auto bits = static_cast<std::uint32_t>(raw);
      std::memcpy(&f, &bits, 4);
      return static_cast<double>(f);
    }
    case TypeId::Float: {
      double d;
      std::memcpy(&d, &raw, 8);
      return d;
    }
    case TypeId::Money:
    case TypeId::SmallMoney: {
      // 8-byte money comes as two 32-bit halves, high half first, so the halves are swapped.
      // Example: bytes 00 00 00 00 01 00 00 00 give raw 0x100000000, which swaps to 1 unit, or
      // 0.0001. Negation is done in __int128 so the most negative value has a magnitude.
      std::int64_t units = info.max_bytes == 8
                               ? static_cast<std::int64_t>((raw << 32) | (raw >> 32))
                               : SignExtend(raw, 4);
      ScaledDecimal d{units < 0, static_cast<unsigned __int128>(
                                     units < 0 ? -static_cast<__int128>(units) : units)};
      return FormatScaledDecimal(d, 4);
    }
    case TypeId::DateTime: {
      // The low 4 bytes are the signed day count, and the high 4 bytes are the ticks.
      const DateTimeTicks value{static_cast<std::int32_t>(raw & 0xFFFFFFFF),
                                static_cast<std::uint32_t>(raw >> 32)};
      if (value.days < kFirstDateTimeDay || value.days > kLastDateTimeDay ||
          value.ticks >= kTicksPerDay) {
        throw ProtocolError("datetime value out of range");
      }
      return FormatDateTime(value);
    }
    case TypeId::SmallDateTime: {
      // The first field comes from the low 16 bits, and minutes from the high 16 bits.
      const SmallDateTimeMinutes value{static_cast<std::uint16_t>(raw),
                                       static_cast<std::uint16_t>(raw >> 16)};
      if (value.minutes >= kMinutesPerDay) throw ProtocolError("smalldatetime value out of range");
      return FormatSmallDateTime(value);
    }
    case TypeId::UniqueIdentifier: {
      if (body->size() != 16) throw ProtocolError("bad uniqueidentifier size");
      // The bytes are written as hex digits in the order kOrder gives, with a dash before the 5th,
      // 7th, 9th and 11th.
      static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string text;
      for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::uint8_t b = (*body)[kOrder[i]];
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
      }
      return text;
    }
    case TypeId::Bit:
      // Any nonzero byte counts as 1.
      return static_cast<std::int64_t>(raw != 0);
    case TypeId::TinyInt:
      // tinyint is unsigned, so it is not sign-extended: 0xFF gives 255.
      return static_cast<std::int64_t>(raw);
    default:
      // smallint, int and bigint are sign-extended from the body's actual size.
      return SignExtend(raw, static_cast<int>(body->size()));
  }
}

// The length byte counts the sign byte plus up to 16 magnitude bytes. A sign byte of 0 means
// negative. Example: length 5, sign 1, bytes 39 30 00 00 give 12345, which is "123.45" at scale 2.
Value ReadDecimal(ByteReader& in, const TypeInfo& info) {
  std::uint8_t length = in.U8();
  if (length == 0) return {};
  if (length < 2 || length > 17) throw ProtocolError("bad decimal value length");
  bool positive = in.U8() != 0;
  ScaledDecimal d{!positive, 0};
  auto magnitude = in.Take(length - 1u);
  for (std::size_t i = magnitude.size(); i-- > 0;) d.units = (d.units << 8) | magnitude[i];
  return FormatScaledDecimal(d, info.type.scale);
}

// date, time, datetime2 and datetimeoffset: a length byte, then time units and/or days.
Value ReadTemporal(ByteReader& in, const TypeInfo& info) {
  // The time part takes 3, 4 or 5 bytes by scale, followed by 3 bytes of days. datetimeoffset adds
  // 2 more bytes that are never read. Example: datetime2(7) is 5 + 3 = 8 bytes, and
  // datetimeoffset(7) is 10.
  std::uint8_t length = in.U8();
  if (length == 0) return {};
  auto body = in.Take(length);
  int scale = info.type.scale;
  std::size_t time_bytes = info.code == kDateN ? 0 : scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
  std::size_t expected =
      time_bytes + (info.code == kTimeN ? 0 : 3) + (info.code == kDateTimeOffsetN ? 2 : 0);
  if (length != expected) throw ProtocolError("bad date/time value length");
  std::uint64_t units = LittleEndian(body.subspan(0, time_bytes));
  std::uint64_t units_per_day = kSecondsPerDay;
  // Units per day are 86400 × 10^scale. At scale 7 that is 864,000,000,000.
  for (int i = 0; i < scale; ++i) units_per_day *= 10;
  if (info.code != kDateN && units >= units_per_day) throw ProtocolError("time value out of range");
  if (info.code == kTimeN) return FormatTime(units, scale);
  auto days = static_cast<std::int32_t>(LittleEndian(body.subspan(time_bytes, 3)));
  // The day count is unsigned 3 bytes and can't be negative, so only the upper bound needs a
  // check.
  if (days > kLastDate) throw ProtocolError("date value out of range");
  if (info.code == kDateN) return FormatDate(days);
  return FormatDateTime2(days, units, scale);
}

}  // namespace

// The type id picks the reader. Money, datetime, GUID, bit and the integers fall to ReadFixed.
// datetimeoffset arrives typed as DateTime2, so ReadTemporal tells it apart by its wire code.
Param ReadParam(ByteReader& in) {
  Param param;
  param.name = in.BVarChar();
  param.output = (in.U8() & kStatusByRef) != 0;
  TypeInfo info = ReadTypeInfo(in);
  param.type = info.type;
  switch (info.type.id) {
    case TypeId::Decimal:
      param.value = ReadDecimal(in, info);
      break;
    case TypeId::Date:
    case TypeId::Time:
    case TypeId::DateTime2:
      param.value = ReadTemporal(in, info);
      break;
    case TypeId::Char:
    case TypeId::VarChar:
    case TypeId::NChar:
    case TypeId::NVarChar:
    case TypeId::Text:
    case TypeId::NText:
    case TypeId::Binary:
    case TypeId::VarBinary:
    case TypeId::Image: {
      auto bytes = ReadStringBytes(in, info);
      // NULL leaves param.value empty.
      if (!bytes) break;
      if (info.has_text) {
        param.value = Text(*bytes, info.unicode);
      } else {
        // Binary and image values stay raw bytes.
        param.value = std::move(*bytes);
      }
      break;
    }
    default:
      param.value = ReadFixed(in, info);
  }
  return param;
}

}  // namespace standin::tds
