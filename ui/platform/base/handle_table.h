// Handle tables: the value handed out for an object names a slot and that slot's generation,
// so a handle whose object is gone, or a value never handed out, finds nothing, even when the
// slot holds a newer object. Lookups return a shared reference: an object deleted on another
// thread lives on until the last caller that found it is done with it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace uiplatform {

// Handle values: the generation in bits 32..63, the slot + 1 in bits 8..31 and the table's
// tag in bits 2..7, so that handles are multiples of four, never small numbers, and the
// handles of different tables never coincide.
template <class T> class HandleTable {
public:
    explicit HandleTable(unsigned tag) : tag_(tag & 0x3Fu) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The new handle; 0 when every slot is taken.
    uintptr_t insert(std::shared_ptr<T> object) {
        if (!object) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        size_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return 0;
            index = slots_.size();
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return encode(index, slot.generation);
    }

    std::shared_ptr<T> find(uintptr_t handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot* slot = locate(handle);
        return slot ? slot->object : nullptr;
    }

    // Takes the object out; the handle is stale from now on. The caller's reference may be the
    // last one, so the object is destroyed outside the table's lock. Null for a stale handle.
    std::shared_ptr<T> remove(uintptr_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = const_cast<Slot*>(locate(handle));
        if (!slot) return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object = nullptr;
        // A slot whose generations are used up is retired rather than ever repeating a handle.
        if (++slot->generation != 0) free_.push_back(static_cast<uint32_t>(slot - slots_.data()));
        return object;
    }

private:
    static constexpr size_t kMaxSlots = (size_t{1} << 24) - 1;
    struct Slot {
        uint32_t generation = 1;
        std::shared_ptr<T> object;
    };

    uintptr_t encode(size_t index, uint32_t generation) const {
        return (static_cast<uintptr_t>(generation) << 32) | (static_cast<uintptr_t>(index + 1) << 8) |
               (static_cast<uintptr_t>(tag_) << 2);
    }
    const Slot* locate(uintptr_t handle) const {
        if ((handle & 0xFFu) != (static_cast<uintptr_t>(tag_) << 2)) return nullptr;
        uintptr_t index = ((handle >> 8) & 0xFFFFFFu);
        if (index == 0 || index > slots_.size()) return nullptr;
        const Slot& slot = slots_[index - 1];
        if (!slot.object || slot.generation != static_cast<uint32_t>(handle >> 32)) return nullptr;
        return &slot;
    }

    static_assert(sizeof(uintptr_t) == 8, "handle values carry a 32-bit generation");
    const unsigned tag_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Tags of the tables, one per kind of handle.
enum HandleTag : unsigned { kGdiHandleTag = 1, kIconHandleTag = 2, kGlobalHandleTag = 3, kMenuHandleTag = 4 };

} // namespace uiplatform
