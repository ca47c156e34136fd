#pragma once
// The radio module's firmware files: Intel HEX images, checked before they
// are flashed, and the record of the last file flashed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aux/aux_params.h"
#include "kt/tString.h"

namespace auxctl {

// The module's application flash.
constexpr size_t kModuleFlashBytes = 128u * 1024u;
// A HEX file takes a little under three characters per byte of image.
constexpr size_t kMaxFirmwareFileBytes = 4 * kModuleFlashBytes;

// Checks an Intel HEX image: every record well formed with a correct check
// sum, an end record last, and every byte inside a flash of flashBytes.
// False with the reason in why.
bool checkHexImage(const std::string& text, size_t flashBytes, std::string& why);

// Reads and checks the file (non-empty, at most kMaxFirmwareFileBytes);
// on success sha256 is the file's digest, lower-case hex.
bool checkFirmwareFile(const tString& path, std::string& why, std::string& sha256);

// The first file of directory whose name contains "luRadio", empty when none.
tString findFirmwareFile(const tString& directory);

// The version a firmware file name carries after its first 'v'.
Version versionOfFile(const tString& path);

// The digest of the last file flashed, kept in a file so that it survives
// the reboot that follows a flash.
class FlashRecord {
public:
    explicit FlashRecord(tString path) : path_(std::move(path)) {}
    std::string lastFlashed() const;
    bool remember(const std::string& sha256) const;

private:
    tString path_;
};

} // namespace auxctl
