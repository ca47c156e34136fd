// Reading an I2C EEPROM through an I2C bridge.
#include "epdc_common.h"
#include "pl_i2c.h"
#include "pl_wflib.h"

namespace {
// Largest read transfer.
constexpr uint16_t kReadPiece = 255;
} // namespace

// Writes the read position without a stop, then reads length bytes in pieces of at most 255; a bus
// failure is recorded with epdc_addError and returned as an EEPROM error code.
extern "C" int eeprom_read(const eeprom_device* eeprom, uint16_t offset, uint16_t length, uint8_t* buffer) {
    if (!eeprom || !eeprom->i2c || eeprom->type >= EEPROM_TYPE_COUNT || (!buffer && length))
        return EPDC_ERR_INVALID_PARAMETER;
    const eeprom_type_info& type = eeprom_types[eeprom->type];
    // The sum is taken in 32 bits so it cannot wrap, and reaching the limit rejects: with limit
    // 127, offset 100 and length 26 (126) pass, but length 27 fails.
    if (uint32_t(offset) + length >= type.limit) return EPDC_ERR_EEPROM_OFFSET;
    uint8_t address[2];
    int addressLength = 0;
    // Two-byte types send the high offset byte first.
    if (type.addressBytes == 2) address[addressLength++] = uint8_t(offset >> 8);
    address[addressLength++] = uint8_t(offset & 0xFF);
    int r = eeprom->i2c->write(eeprom->i2c, eeprom->i2c_addr, address, addressLength, PL_I2C_NO_STOP);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_EEPROM_I2C_WRITE;
    }
    while (length > 0) {
        // A length of 600 reads 255, 255, then 90; length 0 reads nothing.
        uint16_t n = length < kReadPiece ? length : kReadPiece;
        r = eeprom->i2c->read(eeprom->i2c, eeprom->i2c_addr, buffer, n, 0);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_EEPROM_I2C_READ;
        }
        buffer += n;
        length = uint16_t(length - n);
    }
    return 0;
}
