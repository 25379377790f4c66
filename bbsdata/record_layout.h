// Record layouts as data.
//
// Each record the tool reads or writes is described once, as a constant
// table of its fields (name, offset, size, kind) beside its codec.  Every
// accessor reads and writes through ReadField and WriteField below, looking
// its field up by name at compile time, so an offset or a width is written
// in one place only, and one check at compile time holds for every record:
// the fields come in offset order, none overlaps the one before it, each
// ends inside the record, and each size suits its kind.
//
// A text field of size s is a length byte and s - 1 character bytes (the
// capacity); it is never read past its capacity, whatever the length byte
// says (see codec.h).
#ifndef VESTRAN_BBSDATA_RECORD_LAYOUT_H_
#define VESTRAN_BBSDATA_RECORD_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "bbsdata/codec.h"

namespace vestran {

enum class FieldKind {
  kText,  // length byte, then size - 1 character bytes
  kU8,
  kU16,
  kI32,
};

// What a stored value means beyond its kind, where one release of the BBS
// stores a field in another form than another: the form decides how the
// value becomes the text the tool writes (bbsdata/stored_forms.h).
enum class StoredForm {
  kPlain,        // the value itself: a text as stored, a number
  kPackedDate,   // kI32: seconds since 1970-01-01 00:00 of local wall-clock time
  kDashedDate,   // kText: MM-DD-YYYY
  kBaudOrLocal,  // kI32: the connect rate, 0 for a call at the BBS's own keyboard
};

struct FieldSpec {
  const char* name;
  size_t offset;
  size_t size;
  FieldKind kind;
  StoredForm form = StoredForm::kPlain;

  constexpr size_t end() const { return offset + size; }
  // The characters a text field holds.
  constexpr size_t capacity() const { return size - 1; }
};

// The value type each kind is read as and written from.
template <FieldKind K>
struct FieldValue;
template <>
struct FieldValue<FieldKind::kText> {
  using Type = std::string;
};
template <>
struct FieldValue<FieldKind::kU8> {
  using Type = uint8_t;
};
template <>
struct FieldValue<FieldKind::kU16> {
  using Type = uint16_t;
};
template <>
struct FieldValue<FieldKind::kI32> {
  using Type = int32_t;
};
template <FieldKind K>
using FieldValueT = typename FieldValue<K>::Type;

// A record's size and its fields in offset order.
struct RecordLayout {
  size_t size;  // of the whole record, fields and unread bytes
  std::span<const FieldSpec> fields;

  // The field of that name.  Looked up in a constant expression, as the
  // accessors do, a name not in the layout does not compile.
  constexpr const FieldSpec& operator[](std::string_view name) const {
    for (const FieldSpec& f : fields) {
      if (name == f.name) return f;
    }
    throw std::out_of_range("no field of that name in the record");
  }

  // The field of that name, or null where this layout has none (a field
  // that only some releases of the BBS keep).
  constexpr const FieldSpec* Find(std::string_view name) const {
    for (const FieldSpec& f : fields) {
      if (name == f.name) return &f;
    }
    return nullptr;
  }
};

namespace layout_internal {

// Reached only when a layout is unsound; in a constant expression the call
// is the compile error, and the argument says which rule was broken.
inline void Unsound(const char*) {}

constexpr bool SizeSuitsKind(const FieldSpec& f) {
  switch (f.kind) {
    case FieldKind::kText:
      return f.size >= 2 && f.size <= 256;  // a length byte counts to 255
    case FieldKind::kU8:
      return f.size == 1;
    case FieldKind::kU16:
      return f.size == 2;
    case FieldKind::kI32:
      return f.size == 4;
  }
  return false;
}

constexpr bool FormSuitsKind(const FieldSpec& f) {
  switch (f.form) {
    case StoredForm::kPlain:
      return true;
    case StoredForm::kPackedDate:
    case StoredForm::kBaudOrLocal:
      return f.kind == FieldKind::kI32;
    case StoredForm::kDashedDate:
      return f.kind == FieldKind::kText;
  }
  return false;
}

}  // namespace layout_internal

// True for a sound layout; for an unsound one, not a constant expression.
// Meant for static_assert beside each layout.
consteval bool IsSound(const RecordLayout& layout) {
  size_t end = 0;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldSpec& f = layout.fields[i];
    if (f.name == nullptr || f.name[0] == '\0') layout_internal::Unsound("a field without a name");
    for (size_t j = 0; j < i; ++j) {
      if (std::string_view(f.name) == layout.fields[j].name) {
        layout_internal::Unsound("two fields of one name");
      }
    }
    if (!layout_internal::SizeSuitsKind(f)) layout_internal::Unsound("a size unfit for the kind");
    if (!layout_internal::FormSuitsKind(f))
      layout_internal::Unsound("a stored form unfit for the kind");
    if (f.offset < end) layout_internal::Unsound("a field out of order or overlapping");
    end = f.end();
    if (end > layout.size) layout_internal::Unsound("a field past the end of the record");
  }
  return true;
}

// A field's name as a template argument: Get<"Credits">().
template <size_t N>
struct FieldName {
  char text[N] = {};
  constexpr FieldName(const char (&name)[N]) {  // NOLINT: implicit on purpose
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

// Field `kName` of a record laid out by `kLayout`, read from the record's
// bytes at `record`.
template <const auto& kLayout, FieldName kName>
FieldValueT<kLayout[kName.view()].kind> ReadField(const uint8_t* record) {
  constexpr FieldSpec f = kLayout[kName.view()];
  const uint8_t* p = record + f.offset;
  if constexpr (f.kind == FieldKind::kText) {
    return GetText(p, f.capacity());
  } else if constexpr (f.kind == FieldKind::kU8) {
    return p[0];
  } else if constexpr (f.kind == FieldKind::kU16) {
    return GetU16(p);
  } else {
    static_assert(f.kind == FieldKind::kI32);
    return GetI32(p);
  }
}

// Stores `value` into field `kName`; a text is cut to the capacity, and the
// bytes after it are left as they were.
template <const auto& kLayout, FieldName kName>
void WriteField(uint8_t* record, const FieldValueT<kLayout[kName.view()].kind>& value) {
  constexpr FieldSpec f = kLayout[kName.view()];
  uint8_t* p = record + f.offset;
  if constexpr (f.kind == FieldKind::kText) {
    PutText(p, f.capacity(), value);
  } else if constexpr (f.kind == FieldKind::kU8) {
    p[0] = value;
  } else if constexpr (f.kind == FieldKind::kU16) {
    PutU16(p, value);
  } else {
    static_assert(f.kind == FieldKind::kI32);
    PutI32(p, value);
  }
}

// The first kCount character bytes of text field `kName` as stored,
// whatever its length byte says.
template <const auto& kLayout, FieldName kName, size_t kCount>
std::string StoredChars(const uint8_t* record) {
  constexpr FieldSpec f = kLayout[kName.view()];
  static_assert(f.kind == FieldKind::kText && kCount <= f.capacity());
  return std::string(reinterpret_cast<const char*>(record + f.offset + 1), kCount);
}

// The same reads and writes for a field chosen while the program runs: the
// layout of the BBS release that the files turn out to be.  A number of any
// kind is widened to 64 bits with its own signedness.
int64_t GetNumber(const FieldSpec& f, const uint8_t* record);
// Stores the low bits of `value` that the field holds.
void SetNumber(const FieldSpec& f, uint8_t* record, int64_t value);
// The smallest and the largest number the field holds.
int64_t LowestNumber(const FieldSpec& f);
int64_t HighestNumber(const FieldSpec& f);
// `value` + `addend`, stopped at the field's smallest and largest numbers.
int64_t SaturatedSum(const FieldSpec& f, int64_t value, int64_t addend);
std::string GetTextField(const FieldSpec& f, const uint8_t* record);
void SetTextField(const FieldSpec& f, uint8_t* record, const std::string& text);

// Records decoded into plain structs bind each field of their layout to a
// member, once, in a tuple of Member<"Name">(&Record::member); DecodeFields
// and EncodeFields then go over every field alike.
template <FieldName kName, typename Record, typename T>
struct MemberField {
  static constexpr FieldName<sizeof(kName.text)> kField = kName;
  T Record::*member;

  template <const auto& kLayout>
  void Decode(const uint8_t* bytes, Record& record) const {
    static_assert(std::is_same_v<T, FieldValueT<kLayout[kName.view()].kind>>,
                  "the member's type differs from the field's kind");
    record.*member = ReadField<kLayout, kName>(bytes);
  }
  template <const auto& kLayout>
  void Encode(const Record& record, uint8_t* bytes) const {
    WriteField<kLayout, kName>(bytes, record.*member);
  }
};

template <FieldName kName, typename Record, typename T>
constexpr MemberField<kName, Record, T> Member(T Record::*member) {
  return {member};
}

namespace layout_internal {

// Every field of the layout bound to exactly one member.
template <const auto& kLayout, typename... M>
consteval bool BindsEveryFieldOnce() {
  constexpr std::array<std::string_view, sizeof...(M)> names = {M::kField.view()...};
  if (names.size() != kLayout.fields.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    (void)kLayout[names[i]];  // each bound name is a field
    for (size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  return true;
}

}  // namespace layout_internal

template <const auto& kLayout, typename Record, typename... M>
void DecodeFields(const uint8_t* bytes, Record& record, const std::tuple<M...>& members) {
  static_assert(layout_internal::BindsEveryFieldOnce<kLayout, M...>());
  std::apply([&](const M&... m) { (m.template Decode<kLayout>(bytes, record), ...); }, members);
}

// Writes every bound field, leaving the bytes between them as they are.
template <const auto& kLayout, typename Record, typename... M>
void EncodeFields(const Record& record, uint8_t* bytes, const std::tuple<M...>& members) {
  static_assert(layout_internal::BindsEveryFieldOnce<kLayout, M...>());
  std::apply([&](const M&... m) { (m.template Encode<kLayout>(record, bytes), ...); }, members);
}

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_RECORD_LAYOUT_H_
