/*
 * Copies kSize bytes unchecked; the source must hold a whole record.
 */
#include "bbsdata/user_record.h"

#include <cstring>

namespace vestran {

UserRecord::UserRecord(const uint8_t* bytes) { std::memcpy(bytes_.data(), bytes, kSize); }

}  // namespace vestran
