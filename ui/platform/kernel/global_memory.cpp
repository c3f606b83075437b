// GlobalAlloc and its companions: blocks reached through checked handles, with a lock count.
#include "ui/platform/base/handle_table.h"
#include "ui/platform/win32.h"

#include <cstring>
#include <new>

namespace {

struct GlobalBlock {
    std::unique_ptr<unsigned char[]> bytes;
    SIZE_T size = 0;
    int locks = 0;
};

// Blocks may be freed by whichever thread ends last.
uiplatform::HandleTable<GlobalBlock>& globalTable() {
    static auto* table = new uiplatform::HandleTable<GlobalBlock>(uiplatform::kGlobalHandleTag);
    return *table;
}

std::shared_ptr<GlobalBlock> blockOf(HGLOBAL h) {
    auto block = globalTable().find(reinterpret_cast<uintptr_t>(h));
    if (!block) SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

std::mutex& lockCountMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// Larger requests than this fail like an exhausted heap instead of asking the host for them.
constexpr SIZE_T kMaxGlobalBlock = SIZE_T{1} << 31;

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (uFlags & ~static_cast<UINT>(GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwBytes > kMaxGlobalBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_shared<GlobalBlock>();
    // One byte at least, so that a zero-sized block still locks to a unique address.
    block->bytes.reset(new (std::nothrow) unsigned char[dwBytes ? dwBytes : 1]);
    if (!block->bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (uFlags & GMEM_ZEROINIT) std::memset(block->bytes.get(), 0, dwBytes ? dwBytes : 1);
    block->size = dwBytes;
    uintptr_t h = globalTable().insert(std::move(block));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HGLOBAL>(h);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    auto block = blockOf(hMem);
    if (!block) return nullptr;
    std::lock_guard<std::mutex> lock(lockCountMutex());
    ++block->locks;
    return block->bytes.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    auto block = blockOf(hMem);
    if (!block) return FALSE;
    std::lock_guard<std::mutex> lock(lockCountMutex());
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    auto block = blockOf(hMem);
    return block ? block->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    if (!globalTable().remove(reinterpret_cast<uintptr_t>(hMem))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}
