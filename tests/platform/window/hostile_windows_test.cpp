// Window calls given values that make no sense: owner loops and the like.
#include "window_test_util.h"

using namespace wintest;

namespace {

TEST_F(WindowTest, OwnerLoopsAreRefused) {
    HWND a = Make(0, 0, 10, 10);
    HWND b = Make(0, 0, 10, 10, WS_POPUP, 0, a); // a owns b
    HWND c = Make(0, 0, 10, 10, WS_POPUP, 0, b); // b owns c
    ASSERT_EQ(GetWindow(c, GW_OWNER), b);
    struct Case {
        HWND window, owner;
    } loops[] = {{a, a}, {a, b}, {a, c}, {b, c}};
    for (const auto& l : loops) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SetWindowLongPtrW(l.window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(l.owner)), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(b, GW_OWNER), a);
    // Walks up the owner chain end.
    EXPECT_EQ(GetAncestor(c, GA_ROOTOWNER), a);
    EXPECT_EQ(GetAncestor(a, GA_ROOTOWNER), a);

    // Changing owners without a loop still works.
    EXPECT_EQ(SetWindowLongPtrW(c, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(a)),
              reinterpret_cast<LONG_PTR>(b));
    EXPECT_EQ(SetWindowLongPtrW(b, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(c)),
              reinterpret_cast<LONG_PTR>(a));
    EXPECT_EQ(GetAncestor(b, GA_ROOTOWNER), a);
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(c));
}

} // namespace
