// Fixed-length records of the binary drop files: little-endian fields at explicit offsets of a
// byte buffer, reading one record of a file, writing record 1 back over a file without touching
// its other bytes, and adding a record at the end of a file of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

using ByteSpan = std::span<std::uint8_t>;
using ConstByteSpan = std::span<const std::uint8_t>;

// Field reads. A field that reaches past the end of the buffer is the run-time error
// "Input Past End"; nothing outside the buffer is ever touched.
std::uint8_t GetByte(ConstByteSpan record, std::size_t offset);
Int16 GetInt16(ConstByteSpan record, std::size_t offset);
std::uint16_t GetUint16(ConstByteSpan record, std::size_t offset);
Int32 GetInt32(ConstByteSpan record, std::size_t offset);
// The field's bytes exactly as stored.
Text GetText(ConstByteSpan record, std::size_t offset, std::size_t width);
// A blank- or NUL-padded text field: the text up to its first NUL (what follows a terminator
// is not part of the value), with leading and trailing blanks removed.
Text GetPaddedText(ConstByteSpan record, std::size_t offset, std::size_t width);

// Field stores. A value outside the field's range is held at the nearest limit, never wrapped.
void PutByte(ByteSpan record, std::size_t offset, std::int64_t value);
void PutInt16(ByteSpan record, std::size_t offset, std::int64_t value);
void PutUint16(ByteSpan record, std::size_t offset, std::int64_t value);
void PutInt32(ByteSpan record, std::size_t offset, std::int64_t value);
// The text cut to the field's width or padded with `pad`.
void PutText(ByteSpan record, std::size_t offset, std::size_t width, std::string_view text,
             char pad = ' ');
// A one-character field: the text's first character, a blank when the text is empty.
void PutChar(ByteSpan record, std::size_t offset, std::string_view text);

// Reads record `number` (counting from 1) of a file of records of record.size() bytes. A number
// below 1 is the run-time error "Bad record number"; false when the file ends before the record
// does.
bool ReadRecord(const Text& path, std::int64_t number, ByteSpan record, Int16 location);
// The same, with a file that ends too early the run-time error "Input Past End".
void LoadRecord(const Text& path, std::int64_t number, ByteSpan record, Int16 location);

// Writes `record` as record 1 of the file: the whole file is read, its first bytes are replaced
// and the file is replaced as a whole, so every byte after the record stays as it was and a
// failed write leaves the old file. A missing or shorter file is created or lengthened.
void StoreFirstRecord(const Text& path, ConstByteSpan record);

// Writes `record` as record n + 1 of a file of records of record.size() bytes, where n is the
// number of whole records the file holds. When the file ends on a record boundary that is one
// append; otherwise the record is written at n x size, over the partial record at the end.
void AddRecord(const Text& path, std::string_view record, Int16 location);

}  // namespace lintel
