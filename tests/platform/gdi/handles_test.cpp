// GDI handles: a deleted handle stays invalid even after new objects are made, forged values
// of every kind are refused, and objects deleted on one thread while another uses them.
#include "tests/platform/gdi/gdi_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(GdiHandles, ADeletedHandleNeverStandsForALaterObject) {
    DibDc d(4, 4, false, 0xFF000000u);
    RECT all{0, 0, 4, 4};
    std::vector<HBRUSH> deleted;
    for (int i = 0; i < 8; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(i, 0, 0));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(DeleteObject(b));
        deleted.push_back(b);
    }
    // The allocator hands the freed memory to the next objects; their handles must differ.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HRGN region = CreateRectRgn(0, 0, 2, 2);
    for (HBRUSH old : deleted) {
        EXPECT_NE(old, blue);
        EXPECT_NE(static_cast<HGDIOBJ>(old), static_cast<HGDIOBJ>(pen));
        EXPECT_NE(static_cast<HGDIOBJ>(old), static_cast<HGDIOBJ>(region));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DeleteObject(old));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SelectObject(d.dc, old), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(FillRect(d.dc, &all, old), 0) << "a stale brush paints nothing";
    }
    EXPECT_EQ(d.count(0xFF000000u), 16);
    // The new objects survived the attempts on the stale handles.
    EXPECT_EQ(FillRect(d.dc, &all, blue), 1);
    EXPECT_EQ(d.at(1, 1), 0xFF0000FFu);
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(0, 255, 0));
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(region));
}

TEST(GdiHandles, ForgedValuesAndHandlesOfTheWrongKindAreRefused) {
    DibDc d(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    int local = 0;
    const HGDIOBJ forged[] = {reinterpret_cast<HGDIOBJ>(0x1234), reinterpret_cast<HGDIOBJ>(&local),
                              reinterpret_cast<HGDIOBJ>(~uintptr_t{0} & ~uintptr_t{3}),
                              reinterpret_cast<HGDIOBJ>(uintptr_t{brush ? 1u : 0u} << 40)};
    for (HGDIOBJ h : forged) {
        SCOPED_TRACE(testing::Message() << h);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DeleteObject(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GetObjectW(h, 0, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SelectObject(d.dc, h), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(h)));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(CombineRgn(region, reinterpret_cast<HRGN>(h), nullptr, RGN_COPY), ERROR);
    }
    // A real handle of another kind is no DC, no region and no brush.
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(brush)));
    EXPECT_EQ(CombineRgn(region, reinterpret_cast<HRGN>(brush), nullptr, RGN_COPY), ERROR);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(d.dc, &r, reinterpret_cast<HBRUSH>(region)), 0);
    EXPECT_FALSE(DeleteObject(d.dc)) << "a DC is deleted with DeleteDC";
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(region));
}

// One thread makes and deletes brushes and regions while others use whatever handle they
// last saw; every call either works on a live object or fails, never touches a freed one
// (AddressSanitizer reports the latter).
TEST(GdiHandles, ObjectsDeletedWhileAnotherThreadUsesThem) {
    std::atomic<HBRUSH> brush{nullptr};
    std::atomic<HRGN> region{nullptr};
    std::atomic<HDC> dc{nullptr};
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        for (int i = 0; i < 3000; ++i) {
            HBRUSH b = CreateSolidBrush(RGB(i & 0xFF, 0, 0));
            HRGN r = CreateRectRgn(0, 0, 1 + i % 7, 1 + i % 5);
            HDC m = CreateCompatibleDC(nullptr);
            brush = b;
            region = r;
            dc = m;
            DeleteObject(b);
            DeleteObject(r);
            DeleteDC(m);
        }
        stop = true;
    });
    std::vector<std::thread> users;
    std::atomic<long> calls{0};
    for (int t = 0; t < 2; ++t) {
        users.emplace_back([&, t] {
            DibDc d(8, 8);
            HRGN mine = CreateRectRgn(0, 0, 1, 1);
            RECT all{0, 0, 8, 8};
            // At least one round each, also when the maker ends before this thread starts.
            do {
                FillRect(d.dc, &all, brush.load());
                CombineRgn(mine, region.load(), nullptr, RGN_COPY);
                RECT box;
                GetRgnBox(region.load(), &box);
                HGDIOBJ old = SelectObject(d.dc, brush.load());
                if (old) SelectObject(d.dc, old);
                // A DC belongs to one thread at a time: only the first user touches the maker's.
                if (t == 0) {
                    SetTextColor(dc.load(), RGB(1, 2, 3));
                    SaveDC(dc.load());
                }
                ++calls;
            } while (!stop);
            DeleteObject(mine);
        });
    }
    maker.join();
    for (auto& u : users)
        u.join();
    EXPECT_GT(calls.load(), 0);
}

} // namespace
