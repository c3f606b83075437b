// The skin archive reader: end record, directory walk, stored and deflated entries, decryption.
#include "ui/markup/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// The fixed parts of the three zip records are read in one piece and recognized by their
// little-endian 32-bit signature at offset 0, before any variable-length name, extra field or
// comment that follows them.
constexpr DWORD kEndRecordSignature = 0x06054b50;
constexpr DWORD kDirEntrySignature = 0x02014b50;
constexpr DWORD kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
// Bounds the backward search for the end record to the last 65535 bytes of the archive, or the
// whole archive if it is smaller.
constexpr size_t kMaxEndSearch = 65535;
// Size of each read from the source, used both for copying stored data and for feeding inflate.
constexpr size_t kChunk = 16384;
constexpr size_t kMaxName = 256; // names of this many bytes or more are never matched
// The encrypted data of an entry starts with these bytes. Only the last decrypted byte is checked
// against the password; the rest only advance the cipher.
constexpr size_t kEncryptionHeader = 12;
// Deflate cannot expand by more than this factor; a larger declared size is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Zip fields are little-endian and can sit at any byte offset, so they are built byte by byte
// rather than read through a cast pointer.
WORD Le16(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Only ASCII a-z are folded. Bytes 0x80 and above, which make up multi-byte UTF-8, pass through
// unchanged, so non-ASCII letters must match exactly.
BYTE AsciiUpper(BYTE c) {
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 'a' + 'A') : c;
}

// The traditional PKWARE stream cipher.
class ZipCipher {
public:
    // Starts from the cipher's fixed initial keys and mixes in every password byte. An empty
    // password still leaves the keys in a defined state.
    void Init(const std::vector<BYTE>& password) {
        m_keys[0] = 0x12345678;
        m_keys[1] = 0x23456789;
        m_keys[2] = 0x34567890;
        for (BYTE c : password)
            Update(c);
    }
    // The keystream byte comes from key 2, and the keys are then updated with the plaintext, not
    // the ciphertext. Bytes must therefore be decrypted one at a time in stream order, starting at
    // the encryption header.
    BYTE Decrypt(BYTE c) {
        DWORD temp = (m_keys[2] | 2) & 0xffff;
        BYTE plain = static_cast<BYTE>(c ^ static_cast<BYTE>((temp * (temp ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    // One step of the standard CRC-32, using zlib's table; the table pointer is fetched on the
    // first call only.
    static DWORD Crc(DWORD crc, BYTE c) {
        static const z_crc_t* table = get_crc_table();
        return static_cast<DWORD>(table[(crc ^ c) & 0xff]) ^ (crc >> 8);
    }
    // Mixes the byte into key 0 by CRC. The low byte of key 0 then goes into key 1 through a
    // linear congruential step, and the high byte of key 1 goes into key 2.
    void Update(BYTE c) {
        m_keys[0] = Crc(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = Crc(m_keys[2], static_cast<BYTE>(m_keys[1] >> 24));
    }
    DWORD m_keys[3] = {};
};

} // namespace

// Random access to the archive bytes. Reads past the end deliver fewer bytes (or none).
class ZipArchive::Source {
public:
    // Borrows the caller's bytes without copying them.
    Source(const BYTE* data, size_t length) : m_data(data), m_length(length) {}
    // m_owned is declared before m_data, so the vector is moved in before m_data takes its
    // pointer. Reordering the fields would leave m_data pointing into the moved-from vector.
    explicit Source(std::vector<BYTE> owned)
        : m_owned(std::move(owned)), m_data(m_owned.data()), m_length(m_owned.size()) {}
    uint64_t Size() const { return m_length; }
    // Clamps the read to the bytes that remain. For example, with length 100, offset 90 and count
    // 30, it copies 10 bytes and returns 10.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const {
        if (offset >= m_length) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_length - offset));
        memcpy(buffer, m_data + offset, n);
        return n;
    }
    // A short read counts as failure, so a truncated archive gives false instead of a partly
    // filled header.
    bool ReadExact(uint64_t offset, void* buffer, size_t count) const {
        return ReadAt(offset, buffer, count) == count;
    }

private:
    std::vector<BYTE> m_owned;
    const BYTE* m_data;
    size_t m_length;
};

// Central directory fields needed to find and check the entry's local header and data; info is the
// part handed to callers.
struct ZipArchive::DirEntry {
    ZipEntryInfo info;
    WORD flags = 0;
    WORD method = 0;
    DWORD crc = 0;
    DWORD localOffset = 0;
    WORD nameLength = 0;
};

// State of the one entry being read. It stays in m_open between ReadEntry calls so that a later
// call can resume.
struct ZipArchive::OpenEntry {
    DirEntry entry;
    uint64_t position = 0;       // next compressed byte to read
    uint64_t compressedLeft = 0; // compressed bytes not yet read
    DWORD uncompressedLeft = 0;  // bytes still to deliver
    uLong crc = 0;               // of the bytes delivered so far
    bool encrypted = false;
    ZipCipher cipher;
    bool inflating = false;
    // Value-initialized so that zalloc, zfree and opaque are null, which makes inflateInit2 use
    // zlib's default allocator.
    z_stream stream{};
    std::vector<BYTE> chunk; // compressed bytes read but not yet consumed by inflate
};

// The password is kept as raw bytes without a terminator; a null pointer leaves it empty.
ZipArchive::ZipArchive(std::unique_ptr<Source> source, const char* password) : m_source(std::move(source)) {
    if (password != nullptr) m_password.assign(password, password + strlen(password));
}

ZipArchive::~ZipArchive() {
    CloseEntry();
}

// A null block is accepted only with length 0. Either way the archive opens only if
// LocateDirectory finds a consistent end record.
std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(const void* data, size_t length, const char* password) {
    if (data == nullptr && length != 0) return nullptr;
    std::unique_ptr<ZipArchive> archive(
        new ZipArchive(std::make_unique<Source>(static_cast<const BYTE*>(data), length), password));
    if (!archive->LocateDirectory()) return nullptr;
    return archive;
}

std::unique_ptr<ZipArchive> ZipArchive::OpenFile(LPCWSTR path, const char* password) {
    if (path == nullptr) return nullptr;
    // Read whole: skin archives are small, and one in-memory view serves every lookup.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    // GetFileSize returns the low 32 bits and stores the high part in high. INVALID_FILE_SIZE is
    // also a valid low word, so it means failure only when the last error is set. A nonzero high
    // part (4 GiB or more) is refused, because the whole file is read with one DWORD count.
    DWORD size = GetFileSize(file, &high);
    std::vector<BYTE> bytes;
    bool ok = !(size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) && high == 0;
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        // An empty file skips ReadFile; LocateDirectory then rejects it, since fewer than 4 bytes
        // are available.
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    if (!ok) return nullptr;
    std::unique_ptr<ZipArchive> archive(new ZipArchive(std::make_unique<Source>(std::move(bytes)), password));
    if (!archive->LocateDirectory()) return nullptr;
    return archive;
}

bool ZipArchive::LocateDirectory() {
    // The end record is the signature nearest the end within the last 65535 bytes.
    uint64_t size = m_source->Size();
    // A 1,000,000-byte archive searches its last 65535 bytes; a 10-byte archive searches all 10.
    size_t back = static_cast<size_t>(std::min<uint64_t>(size, kMaxEndSearch));
    if (back < 4) return false;
    std::vector<BYTE> tail(back);
    uint64_t tailStart = size - back;
    if (!m_source->ReadExact(tailStart, tail.data(), back)) return false;
    uint64_t recordPos = 0;
    bool found = false;
    // Scans from the last offset where 4 bytes fit down to 0, so the signature nearest the end
    // wins. If that match lies within 22 bytes of the end, the ReadExact below fails and the
    // archive is rejected.
    for (size_t i = back - 4 + 1; i-- > 0;) {
        if (Le32(&tail[i]) == kEndRecordSignature) {
            recordPos = tailStart + i;
            found = true;
            break;
        }
    }
    if (!found) return false;

    BYTE rec[kEndRecordSize];
    if (!m_source->ReadExact(recordPos, rec, sizeof rec)) return false;
    WORD thisDisk = Le16(rec + 4);
    WORD dirDisk = Le16(rec + 6);
    WORD entriesHere = Le16(rec + 8);
    WORD entriesTotal = Le16(rec + 10);
    DWORD dirSize = Le32(rec + 12);
    DWORD dirOffset = Le32(rec + 16);
    // Only single-disk archives are accepted, with the entry count on this disk equal to the
    // total.
    if (thisDisk != 0 || dirDisk != 0 || entriesHere != entriesTotal) return false;
    uint64_t dirEnd = static_cast<uint64_t>(dirOffset) + dirSize;
    if (recordPos < dirEnd) return false;
    // The directory is expected to end right at the end record, so any difference is bytes placed
    // before the archive, and all recorded offsets are shifted by it. For example, recordPos 5000,
    // dirOffset 3800 and dirSize 200 give dirEnd 4000, prefix 1000 and an absolute directory start
    // of 4800.
    m_prefix = recordPos - dirEnd;
    m_dirOffset = m_prefix + dirOffset;
    m_totalEntries = entriesTotal;
    return true;
}

bool ZipArchive::Plausible(const DirEntry& e) const {
    uint64_t compressed = e.info.compressedSize;
    // Uses the central name length and leaves out the local extra field, so this is the earliest
    // place the data could start.
    uint64_t dataStart = m_prefix + e.localOffset + kLocalHeaderSize + e.nameLength;
    if (dataStart + compressed > m_source->Size()) return false;
    uint64_t payload = compressed;
    if (e.flags & 1) {
        if (payload < kEncryptionHeader) return false;
        payload -= kEncryptionHeader;
    }
    // Stored data must be exactly as long as its payload. For deflated data, a 10-byte payload
    // allows up to 10*1032+1032 = 11352 bytes.
    if (e.method == 0) return e.info.uncompressedSize == payload;
    return e.info.uncompressedSize <= payload * kMaxDeflateRatio + kMaxDeflateRatio;
}

template <class Visit> bool ZipArchive::WalkDirectory(Visit visit) {
    // Every call reads the directory again from its start; nothing is cached, so each lookup costs
    // a walk up to the matching entry.
    uint64_t pos = m_dirOffset;
    BYTE name[kMaxName];
    // The count comes from the end record. A directory with fewer valid records returns false at
    // the first missing signature.
    for (int i = 0; i < m_totalEntries; i++) {
        BYTE h[kDirEntrySize];
        if (!m_source->ReadExact(pos, h, sizeof h) || Le32(h) != kDirEntrySignature) return false;
        DirEntry e;
        e.info.index = i;
        e.flags = Le16(h + 8);
        e.method = Le16(h + 10);
        e.info.dosTime = Le16(h + 12);
        e.info.dosDate = Le16(h + 14);
        e.crc = Le32(h + 16);
        e.info.compressedSize = Le32(h + 20);
        e.info.uncompressedSize = Le32(h + 24);
        e.nameLength = Le16(h + 28);
        WORD extraLength = Le16(h + 30);
        WORD commentLength = Le16(h + 32);
        e.info.externalAttributes = Le32(h + 38);
        e.localOffset = Le32(h + 42);
        // Only the first kMaxName bytes of a longer name are read, but the visitor receives the
        // declared length. FindEntry compares bytes only when the lengths are equal, and its own
        // length is always below kMaxName, so it never reads past the copied bytes.
        size_t nameRead = std::min<size_t>(e.nameLength, kMaxName);
        if (!m_source->ReadExact(pos + kDirEntrySize, name, nameRead)) return false;
        // Readers size buffers by the declared sizes: whether they can be true goes with them.
        e.info.sizesPlausible = Plausible(e);
        if (visit(e, name, static_cast<size_t>(e.nameLength))) return true;
        // Skips the variable-length fields using their declared lengths to reach the next record.
        pos += kDirEntrySize + e.nameLength + extraLength + commentLength;
    }
    return false;
}

bool ZipArchive::FindEntry(LPCWSTR name, bool ignoreCase, ZipEntryInfo* info) {
    if (name == nullptr) return false;
    // The UTF-8 name and its terminator must fit in 259 bytes. When they don't, the conversion
    // returns 0 and the lookup fails.
    char wanted[260] = {};
    int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, wanted, sizeof wanted - 1, nullptr, nullptr);
    if (n <= 0) return false;
    size_t wantedLength = strlen(wanted);
    if (wantedLength >= kMaxName) return false;
    DirEntry hit;
    // Returns the first match in directory order, so when names are duplicated the earlier entry
    // wins.
    bool found = WalkDirectory([&](const DirEntry& e, const BYTE* stored, size_t storedLength) {
        if (storedLength != wantedLength) return false;
        for (size_t i = 0; i < storedLength; i++) {
            BYTE a = stored[i];
            BYTE b = static_cast<BYTE>(wanted[i]);
            if (ignoreCase ? AsciiUpper(a) != AsciiUpper(b) : a != b) return false;
        }
        hit = e;
        return true;
    });
    if (!found) return false;
    m_lastFound = hit.info;
    if (info != nullptr) *info = hit.info;
    return true;
}

bool ZipArchive::GetEntry(int index, ZipEntryInfo* info) {
    if (index < 0 || index >= m_totalEntries) return false;
    DirEntry hit;
    // Walks the records up to the wanted index, so the cost grows with the index.
    bool found = WalkDirectory([&](const DirEntry& e, const BYTE*, size_t) {
        if (e.info.index != index) return false;
        hit = e;
        return true;
    });
    if (!found) return false;
    if (info != nullptr) *info = hit.info;
    return true;
}

void ZipArchive::CloseEntry() {
    // inflateEnd is called only for a stream that inflateInit2 has set up.
    if (m_open && m_open->inflating) inflateEnd(&m_open->stream);
    m_open.reset();
}

// Checks the local header against the directory record and positions at the entry's data. On any
// failure the new state is dropped and m_open stays empty.
ZipResult ZipArchive::OpenEntryAt(const DirEntry& e) {
    CloseEntry();
    BYTE h[kLocalHeaderSize];
    uint64_t headerPos = m_prefix + e.localOffset;
    if (!m_source->ReadExact(headerPos, h, sizeof h) || Le32(h) != kLocalHeaderSignature)
        return ZipResult::DataError;
    WORD flags = Le16(h + 6);
    WORD method = Le16(h + 8);
    // Only stored (0) and deflated (8) entries can be read, and the local and central methods must
    // agree.
    if (method != e.method || (method != 0 && method != Z_DEFLATED)) return ZipResult::DataError;
    // With flag bit 3 set, the local CRC and sizes may be zero because they follow the data. Only
    // then is the comparison skipped, and the directory values are used.
    if ((flags & 8) == 0) {
        if (Le32(h + 14) != e.crc || Le32(h + 18) != e.info.compressedSize ||
            Le32(h + 22) != e.info.uncompressedSize)
            return ZipResult::DataError;
    }
    if (Le16(h + 26) != e.nameLength) return ZipResult::DataError;
    WORD localExtra = Le16(h + 28);

    auto open = std::make_unique<OpenEntry>();
    open->entry = e;
    // Data begins after the local name and the local extra field, whose length can differ from the
    // central one.
    open->position = headerPos + kLocalHeaderSize + e.nameLength + localExtra;
    open->compressedLeft = e.info.compressedSize;
    open->uncompressedLeft = e.info.uncompressedSize;
    if (e.flags & 1) {
        open->encrypted = true;
        if (open->compressedLeft < kEncryptionHeader) return ZipResult::DataError;
        BYTE header[kEncryptionHeader];
        if (!m_source->ReadExact(open->position, header, sizeof header)) return ZipResult::DataError;
        open->cipher.Init(m_password);
        BYTE last = 0;
        for (BYTE c : header)
            last = open->cipher.Decrypt(c);
        // When the CRC follows the data (bit 3), the check byte is the high byte of the DOS time;
        // otherwise it is the high byte of the CRC.
        BYTE check = (e.flags & 8) ? static_cast<BYTE>(e.info.dosTime >> 8) : static_cast<BYTE>(e.crc >> 24);
        // A wrong password passes this one-byte check about once in 256 tries; the CRC comparison
        // at the end then reports DataError.
        if (last != check) return ZipResult::PasswordError;
        open->position += kEncryptionHeader;
        open->compressedLeft -= kEncryptionHeader;
    }
    if (e.method == Z_DEFLATED) {
        // Negative window bits select raw deflate, with no zlib header or trailer, which is how
        // zip stores deflated data.
        if (inflateInit2(&open->stream, -MAX_WBITS) != Z_OK) return ZipResult::DataError;
        open->inflating = true;
    }
    m_open = std::move(open);
    return ZipResult::Complete;
}

// Never reads past the entry's compressed end, and decrypts in place in stream order. Returns 0
// once the entry is used up or the archive ends early.
size_t ZipArchive::ReadCompressed(BYTE* chunk, size_t want) {
    OpenEntry& o = *m_open;
    want = static_cast<size_t>(std::min<uint64_t>(want, o.compressedLeft));
    size_t got = m_source->ReadAt(o.position, chunk, want);
    o.position += got;
    o.compressedLeft -= got;
    if (o.encrypted) {
        for (size_t i = 0; i < got; i++)
            chunk[i] = o.cipher.Decrypt(chunk[i]);
    }
    return got;
}

// Stored data is copied straight into out, while deflated data is inflated through chunk. The CRC
// runs over every byte delivered and is compared once the declared size has been reached.
ZipResult ZipArchive::Continue(BYTE* out, DWORD size, DWORD* written) {
    OpenEntry& o = *m_open;
    DWORD done = 0;
    if (!o.inflating) {
        while (done < size && o.uncompressedLeft > 0) {
            // With size 50000 and 20000 bytes left, the first pass copies 16384 bytes and the
            // second copies 3616.
            size_t want = std::min<size_t>({kChunk, static_cast<size_t>(size - done), o.uncompressedLeft});
            size_t got = ReadCompressed(out + done, want);
            if (got == 0) break;
            o.crc = crc32(o.crc, out + done, static_cast<uInt>(got));
            done += static_cast<DWORD>(got);
            o.uncompressedLeft -= static_cast<DWORD>(got);
        }
        *written = done;
        if (o.uncompressedLeft == 0) return o.crc == o.entry.crc ? ZipResult::Complete : ZipResult::DataError;
        if (done == size) return ZipResult::MoreData;
        return ZipResult::DataError; // the stored data ends before its size
    }

    bool streamEnd = false;
    while (done < size && o.uncompressedLeft > 0) {
        bool inputEnded = false;
        // New input is read only after inflate has used up the previous chunk. Leftover input
        // stays in chunk between calls, so a resumed read continues where inflate stopped.
        if (o.stream.avail_in == 0) {
            o.chunk.resize(kChunk);
            size_t got = ReadCompressed(o.chunk.data(), kChunk);
            o.stream.next_in = o.chunk.data();
            o.stream.avail_in = static_cast<uInt>(got);
            inputEnded = got == 0; // the entry's bytes are used up, or the archive ends early
        }
        // Output is capped at the declared size, so inflate never writes more than the entry
        // claims. With size 4096 and 1000 bytes left, room is 1000.
        DWORD room = std::min(size - done, o.uncompressedLeft);
        o.stream.next_out = out + done;
        o.stream.avail_out = room;
        int rc = inflate(&o.stream, Z_SYNC_FLUSH);
        DWORD produced = room - o.stream.avail_out;
        o.crc = crc32(o.crc, out + done, produced);
        done += produced;
        o.uncompressedLeft -= produced;
        if (rc == Z_STREAM_END) {
            streamEnd = true;
            break;
        }
        // No output, no pending input and no more input to come: inflate can only be reporting
        // Z_BUF_ERROR here, so the stream is truncated.
        if (produced == 0 && o.stream.avail_in == 0 && (inputEnded || o.compressedLeft == 0) && rc != Z_OK) {
            *written = done;
            return ZipResult::DataError; // the compressed data ends inside the stream
        }
        // Any Z_BUF_ERROR left here only means no progress this round, so the loop reads more
        // input and tries again.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            *written = done;
            return ZipResult::DataError;
        }
    }
    *written = done;
    // A stream that ends short of the declared size, or bytes that fail their checksum, are corrupt.
    if (o.uncompressedLeft == 0) return o.crc == o.entry.crc ? ZipResult::Complete : ZipResult::DataError;
    // Inflate reached the end of the stream but the declared size has not been delivered.
    if (streamEnd) return ZipResult::DataError;
    return ZipResult::MoreData;
}

// A different index drops the open read and starts the new entry from its first byte, while the
// same index continues. Every result other than MoreData closes the entry, so a later call with
// the same index starts over.
ZipResult ZipArchive::ReadEntry(int index, void* buffer, DWORD size, DWORD* written) {
    DWORD dummy = 0;
    if (written == nullptr) written = &dummy;
    *written = 0;
    // A null buffer is allowed only with size 0. Such a call returns MoreData for a non-empty
    // entry, and Complete for an empty entry whose CRC is 0.
    if (buffer == nullptr && size != 0) return ZipResult::DataError;
    if (!m_open || m_open->entry.info.index != index) {
        DirEntry hit;
        bool found = index >= 0 && index < m_totalEntries &&
                     WalkDirectory([&](const DirEntry& e, const BYTE*, size_t) {
                         if (e.info.index != index) return false;
                         hit = e;
                         return true;
                     });
        // Entries with impossible sizes fail before their local header is read.
        if (!found || !hit.info.sizesPlausible) return ZipResult::DataError;
        ZipResult opened = OpenEntryAt(hit);
        if (opened != ZipResult::Complete) {
            CloseEntry();
            return opened;
        }
    }
    ZipResult result = Continue(static_cast<BYTE*>(buffer), size, written);
    if (result != ZipResult::MoreData) CloseEntry();
    return result;
}
