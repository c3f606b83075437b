// SHA-256 of a downloaded package through OpenSSL's digest interface.
#include "installer/PackageHash.h"

#include "ui/platform/win32.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

std::string FileSha256(const wchar_t* windowsPath) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(windowsPath, L"rb"), fclose);
    if (!file) return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    // Reads in 1 MiB chunks, so a package of any size is hashed without ever being held in memory
    // whole.
    std::vector<unsigned char> buffer(1 << 20);
    size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), buffer.data(), got) != 1) return {};
    // A read error also ends the loop, just as the end of the file does; ferror tells the two
    // apart, so a file read only in part gives "" rather than a digest of its first part.
    if (ferror(file.get())) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high nibble first, so 0xA7 becomes "a7"; SHA-256's 32 bytes give
    // the 64 lower-case digits that expectedSha256 is compared with.
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
