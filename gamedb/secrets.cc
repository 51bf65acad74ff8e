/*
 * Hashes a new editor password under a random salt, and checks a typed one by decoding the stored
 * salt and deriving the hash again. Both paths go through Derive, so its settings must stay the
 * same: they are not stored with the hash, and changing them would make existing hashes stop
 * matching.
 */
#include "gamedb/secrets.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "gamedb/text.h"

namespace starlane {
namespace {

// The marker byte cannot be typed: answers never hold bytes below space.
constexpr char kHashMarker = '\x01';
constexpr std::size_t kSaltBytes = 8;
constexpr std::size_t kHashBytes = 16;
constexpr std::size_t kEncodedLength = 32;  // base64 of 8 + 16 bytes, no padding

void EnsureSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::array<unsigned char, kHashBytes> Derive(const std::string& password, const unsigned char* salt8) {
  // The 8 stored bytes fill the front of the longer salt libsodium wants; the rest stays zero, so
  // hashing and checking derive from the same value.
  std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
  std::copy(salt8, salt8 + kSaltBytes, salt.begin());
  std::array<unsigned char, kHashBytes> hash{};
  if (crypto_pwhash(hash.data(), hash.size(), password.data(), password.size(), salt.data(),
                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return hash;
}

std::string Encode(const unsigned char* salt8, const std::array<unsigned char, kHashBytes>& hash) {
  unsigned char raw[kSaltBytes + kHashBytes];
  std::copy(salt8, salt8 + kSaltBytes, raw);
  std::copy(hash.begin(), hash.end(), raw + kSaltBytes);
  // The length macro counts the closing NUL, which lets the text be appended as a C string.
  char text[sodium_base64_ENCODED_LEN(kSaltBytes + kHashBytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  return std::string(1, kHashMarker) + text;
}

}  // namespace

bool IsHashedPassword(const std::string& stored) { return !stored.empty() && stored[0] == kHashMarker; }

std::string HashEditorPassword(const std::string& password) {
  EnsureSodium();
  unsigned char salt[kSaltBytes];
  randombytes_buf(salt, sizeof salt);
  return Encode(salt, Derive(password, salt));
}

bool EditorPasswordMatches(const std::string& stored, const std::string& typed) {
  if (!IsHashedPassword(stored)) return TrimRight(stored.substr(0, 33)) == typed;
  EnsureSodium();
  // Takes just the 32 characters after the marker, so padding behind them in the slot does not
  // reach the decoder.
  std::string encoded = stored.substr(1, kEncodedLength);
  unsigned char raw[kSaltBytes + kHashBytes];
  std::size_t length = 0;
  if (sodium_base642bin(raw, sizeof raw, encoded.data(), encoded.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      length != sizeof raw) {
    return false;
  }
  // The first 8 bytes of raw are the salt, the next 16 the hash to compare with.
  std::array<unsigned char, kHashBytes> hash = Derive(typed, raw);
  return sodium_memcmp(hash.data(), raw + kSaltBytes, kHashBytes) == 0;
}

}  // namespace starlane
