// Hostile attribute values on every control of a live window, painted and driven afterwards, and
// hostile window attributes: nothing crashes, nothing reads or writes out of bounds.
#include "tests/controls/controls_test_util.h"

#include "ui/controls/UIButton.h"
#include "ui/controls/UILabel.h"
#include "ui/controls/UIOption.h"
#include "ui/controls/UIProgress.h"
#include "ui/controls/UIText.h"

using namespace controlstest;

namespace {

// Values that overflow int parsing, give empty or prefix-only colours, carry format specifiers, or
// put extreme rectangles into the image description of a file never written here.
const wchar_t* const kHostile[] = {L"",
                                   L"-2147483648",
                                   L"2147483647",
                                   L"99999999999999999999",
                                   L"-2147483648,-2147483648,-2147483648,-2147483648",
                                   L"2147483647,2147483647,2147483647,2147483647",
                                   L"#",
                                   L"0xFFFFFFFFFFFF",
                                   L"garbage",
                                   L"%s%n%d",
                                   L"file='missing.png' source='2147483647,0,-2147483648,5' "
                                   L"corner='-1,2147483647,0,0' dest='-2147483648,0,2147483647,1'",
                                   L"true"};

// Names of label, text, button, option, progress and base attributes; each is applied to all six
// controls, so each control also receives names it does not know.
const wchar_t* const kAttributes[] = {
    // label and text
    L"align", L"valign", L"endellipsis", L"wordbreak", L"noprefix", L"font", L"textcolor",
    L"disabledtextcolor", L"textpadding", L"showhtml", L"autocalcwidth", L"autocalcheight", L"text",
    // button
    L"normalimage", L"hotimage", L"pushedimage", L"focusedimage", L"disabledimage", L"hotforeimage",
    L"stateimage", L"statecount", L"hotbkcolor", L"pushedbkcolor", L"disabledbkcolor", L"hottextcolor",
    L"pushedtextcolor", L"focusedtextcolor", L"hotfont", L"pushedfont", L"focuedfont", L"pushedbordercolor",
    L"bindtabindex", L"bindtablayoutname", L"switchpanevisible",
    // option and check box
    L"group", L"selected", L"selectedimage", L"selectedhotimage", L"selectedpushedimage",
    L"selectedforeimage", L"selectedstateimage", L"selectedstatecount", L"selectedbkcolor",
    L"selectedtextcolor", L"selectedbordercolor", L"selectedfont", L"EnableAutoCheck",
    // progress
    L"hor", L"min", L"max", L"value", L"isstretchfore",
    // base
    L"bordersize", L"borderround", L"bordercolor", L"forecolor", L"foreimage", L"bkimage", L"bkcolor",
    L"bkcolor2", L"bkcolor3", L"padding", L"width", L"height", L"cursor", L"shortcut", L"animation"};

} // namespace

TEST_F(ControlsTest, HostileValuesOnEveryControlPaintAndClickWithoutHarm) {
    Open(LR"(<Window size="400,120"><HorizontalLayout name="root">
        <Label name="c0" width="60" text="Label text"/><Text name="c1" width="60" text="Text {a}x{/a}"/>
        <Button name="c2" width="60" text="Btn"/><Option name="c3" width="60" text="Opt"/>
        <CheckBox name="c4" width="60" text="Chk"/><Progress name="c5" width="60" value="40"/>
        </HorizontalLayout></Window>)");
    // For each name and each value every control c0..c5 receives it and the window repaints, so
    // each bad value is painted before the next one lands on it.
    for (const wchar_t* name : kAttributes) {
        for (const wchar_t* value : kHostile) {
            for (int i = 0; i < 6; i++) {
                // Builds c0..c5; three characters are used, including the terminator.
                wchar_t n[4] = {L'c', static_cast<wchar_t>(L'0' + i), 0};
                CControlUI* c = Find(n);
                // All six controls must stay findable; a missing one stops the loop at the current
                // name.
                ASSERT_NE(c, nullptr) << name;
                c->SetAttribute(name, value);
            }
            // Repaint after every value, not once at the end, so each value is drawn while it is
            // in place.
            Repaint();
        }
    }
    // The controls still work: press and release over each one.
    for (int x = 30; x < 400; x += 60) {
        Press(x, 60);
        Release(x, 60);
    }
    // A final repaint draws every control in the state the clicks left.
    Repaint();
}

TEST_F(ControlsTest, HostileWindowAttributesAreAppliedWithoutHarm) {
    static const wchar_t* const kWindowAttrs[] = {L"size",
                                                  L"sizebox",
                                                  L"caption",
                                                  L"roundcorner",
                                                  L"mininfo",
                                                  L"maxinfo",
                                                  L"showdirty",
                                                  L"opacity",
                                                  L"alpha",
                                                  L"layeredopacity",
                                                  L"tooltiphovertime",
                                                  L"shadowsize",
                                                  L"shadowsharpness",
                                                  L"shadowdarkness",
                                                  L"shadowposition",
                                                  L"shadowcolor",
                                                  L"shadowcorner",
                                                  L"shadowimage",
                                                  L"showshadow",
                                                  L"defaultfontcolor",
                                                  L"disabledfontcolor",
                                                  L"linkfontcolor",
                                                  L"linkhoverfontcolor",
                                                  L"selectedcolor",
                                                  L"textrenderinghint",
                                                  L"layered",
                                                  L"bktrans",
                                                  L"layeredimage",
                                                  L"noactivate"};
    // Every attribute is paired with every value in a window of its own.
    for (const wchar_t* name : kWindowAttrs) {
        for (const wchar_t* value :
             {L"-2147483648,-2147483648,-2147483648,-2147483648",
              L"2147483647,2147483647,2147483647,2147483647", L"garbage", L"", L"true"}) {
            // showshadow is always on; the attribute under test follows it.
            std::wstring xml =
                std::wstring(L"<Window showshadow=\"true\" ") + name + L"=\"" + value +
                L"\"><HorizontalLayout><Button name=\"b\" text=\"x\"/></HorizontalLayout></Window>";
            SCOPED_TRACE(xml);
            // Opens the window from the built markup; SCOPED_TRACE above shows that markup when a
            // check fails.
            Open(xml);
            Repaint();
            Move(5, 5);
            // Asked, not pressed: a press on a resize border would start a sizing loop.
            ::SendMessageW(m_frame->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 5, kTop + 5));
            ::SendMessageW(m_frame->GetHWND(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
            Repaint();
            // TearDown then SetUp gives every combination a fresh frame, temporary folder and
            // resource path.
            TearDown();
            SetUp();
        }
    }
}
