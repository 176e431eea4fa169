#pragma once

// The traditional PKWARE zip encryption ("ZipCrypto"), the one every unzip program reads with a
// password. It is weak by today's measure, but it is what the backups' archives have always used
// and what the people restoring them can open anywhere.

#include <cstddef>
#include <cstdint>

namespace zb::backup {

class ZipCryptoKeys {
public:
    // Keys initialised with the password's bytes (an empty password is a valid one).
    ZipCryptoKeys(const char *password, std::size_t length);

    // The 12 bytes that begin every encrypted entry: eleven random bytes and the check byte,
    // encrypted in place. `random` supplies the eleven bytes (from the system's random source).
    void encryptHeader(unsigned char header[12], const unsigned char random[11], unsigned char checkByte);

    void encrypt(unsigned char *data, std::size_t size);
    void decrypt(unsigned char *data, std::size_t size);

private:
    void update(unsigned char plain);
    unsigned char streamByte() const;

    std::uint32_t m_key0 = 0x12345678u;
    std::uint32_t m_key1 = 0x23456789u;
    std::uint32_t m_key2 = 0x34567890u;
};

// The check byte of an entry written with a data descriptor (general purpose bit 3): the high byte
// of its DOS modification time. Readers compare it with the last decrypted header byte.
inline unsigned char zipCryptoCheckByte(std::uint16_t dosTime) {
    return static_cast<unsigned char>(dosTime >> 8);
}

} // namespace zb::backup
