/*
 * Encrypts and decrypts with the ZipCrypto key schedule. Three 32-bit keys start at fixed values,
 * and each plain byte advances them: key0 and key2 by a CRC-32 step, key1 by a multiply-add of
 * key0's low byte. Each stream byte comes from key2. The constructor feeds in the password, and
 * every later call continues from the keys the previous call left. Encryption and decryption
 * therefore have to process the same bytes in the same order.
 */
#include "ZipCrypto.h"

#include <zlib.h>

namespace zb::backup {
namespace {

// The CRC-32 table the key schedule steps through (zlib's, the same polynomial the format uses).
const z_crc_t *crcTable() {
    // The function-local static is set up once, even if several threads call this at the same
    // time.
    static const z_crc_t *table = get_crc_table();
    return table;
}

inline std::uint32_t crcStep(const z_crc_t *table, std::uint32_t crc, unsigned char byte) {
    return table[(crc ^ byte) & 0xffu] ^ (crc >> 8);
}

} // namespace

ZipCryptoKeys::ZipCryptoKeys(const char *password, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        update(static_cast<unsigned char>(password[i]));
}

inline void ZipCryptoKeys::update(unsigned char plain) {
    const z_crc_t *table = crcTable();
    m_key0 = crcStep(table, m_key0, plain);
    // Unsigned arithmetic wraps modulo 2^32, which the key schedule relies on.
    m_key1 = (m_key1 + (m_key0 & 0xffu)) * 134775813u + 1u;
    m_key2 = crcStep(table, m_key2, static_cast<unsigned char>(m_key1 >> 24));
}

inline unsigned char ZipCryptoKeys::streamByte() const {
    // Only the low 16 bits of key2, with bit 1 forced on, go into the product; bits 8 to 15 of
    // that product give the stream byte.
    const std::uint32_t t = (m_key2 | 2u) & 0xffffu;
    return static_cast<unsigned char>((t * (t ^ 1u)) >> 8);
}

void ZipCryptoKeys::encryptHeader(unsigned char header[12], const unsigned char random[11],
                                  unsigned char checkByte) {
    for (int i = 0; i < 11; ++i)
        header[i] = random[i];
    header[11] = checkByte;
    // The 12 bytes are encrypted as one run, so the keys have moved past the header before any
    // entry data is encrypted.
    encrypt(header, 12);
}

void ZipCryptoKeys::encrypt(unsigned char *data, std::size_t size) {
    // The keys live in locals so that the compiler keeps them in registers across the loop.
    const z_crc_t *table = crcTable();
    std::uint32_t k0 = m_key0, k1 = m_key1, k2 = m_key2;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t t = (k2 | 2u) & 0xffffu;
        const unsigned char plain = data[i];
        data[i] = static_cast<unsigned char>(plain ^ static_cast<unsigned char>((t * (t ^ 1u)) >> 8));
        // The keys advance on the plain byte, not on the encrypted one.
        k0 = crcStep(table, k0, plain);
        k1 = (k1 + (k0 & 0xffu)) * 134775813u + 1u;
        k2 = crcStep(table, k2, static_cast<unsigned char>(k1 >> 24));
    }
    m_key0 = k0;
    m_key1 = k1;
    m_key2 = k2;
}

void ZipCryptoKeys::decrypt(unsigned char *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char plain = data[i] ^ streamByte();
        // The keys must be fed the recovered plain byte, the same byte encrypt() fed them, or
        // every later byte would decrypt wrongly.
        update(plain);
        data[i] = plain;
    }
}

} // namespace zb::backup
