// The package's SHA-256 digest, checked against the one the address service announced.
#pragma once

#include <string>

// Lower-case hex digest of a file (a Windows path); "" when it cannot be read.
std::string FileSha256(const wchar_t* windowsPath);
