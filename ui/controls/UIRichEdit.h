// The rich edit box: a windowless text engine hosted in the control tree, fed the paint
// window's messages through a message filter, drawing into the control's area.
#pragma once

#include "ui/controls/UIContainer.h"
#include "ui/platform/textserv.h"

// Only a pointer to the host is stored (m_pTwh), so this forward declaration is enough here and
// users of this header need not see the host's definition.
class CTxtWinHost;

// Two bases: the container side supplies the layout, scrolling and painting hooks overridden
// below, and IMessageFilterUI supplies MessageHandler, the entry through which window messages
// reach this control.
class CRichEditUI : public CContainerUI, public IMessageFilterUI {
public:
    CRichEditUI();
    ~CRichEditUI() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    bool IsMultiLine();
    void SetMultiLine(bool bMultiLine);
    bool IsWantTab();
    void SetWantTab(bool bWantTab = true);
    bool IsWantReturn();
    void SetWantReturn(bool bWantReturn = true);
    bool IsWantCtrlReturn();
    void SetWantCtrlReturn(bool bWantCtrlReturn = true);
    bool IsTransparent();
    void SetTransparent(bool bTransparent);
    bool IsRich();
    void SetRich(bool bRich = true);
    bool IsReadOnly();
    void SetReadOnly(bool bReadOnly = true);
    bool IsWordWrap();
    void SetWordWrap(bool bWordWrap = true);
    int GetFont();
    void SetFont(int index);
    void SetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
    LONG GetWinStyle();
    void SetWinStyle(LONG lStyle);
    DWORD GetTextColor();
    void SetTextColor(DWORD dwTextColor);
    int GetLimitText();
    void SetLimitText(int iChars);
    // dwFlags takes GETTEXTLENGTHEX-style flags, with GTL_DEFAULT as the default; other flags can
    // give a different count for the same text.
    long GetTextLength(DWORD dwFlags = GTL_DEFAULT) const;
    CUIString GetText() const override;
    void SetText(LPCTSTR pstrText) override;
    bool IsModify() const;
    void SetModify(bool bModified = true) const;
    void GetSel(CHARRANGE& cr) const;
    void GetSel(long& nStartChar, long& nEndChar) const;
    // Both overloads take a start and an end character index and return int; the CHARRANGE form
    // carries them as cpMin and cpMax.
    int SetSel(CHARRANGE& cr);
    int SetSel(long nStartChar, long nEndChar);
    void ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo);
    CUIString GetSelText() const;
    int SetSelAll();
    int SetSelNone();
    WORD GetSelectionType() const;
    bool SetZoomOff();
    bool GetAutoURLDetect() const;
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD dwEventMask);
    CUIString GetTextRange(long nStartChar, long nEndChar) const;
    void HideSelection(bool bHide = true, bool bChangeStyle = false);
    void ScrollCaret();
    // bCanUndo defaults to false in both InsertText and AppendText, unlike ReplaceSel, where the
    // caller must always pass it.
    int InsertText(long nInsertAfterChar, LPCTSTR lpstrText, bool bCanUndo = false);
    int AppendText(LPCTSTR lpstrText, bool bCanUndo = false);
    bool Redo();
    bool Undo();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    bool CanUndo();
    bool CanRedo();
    bool CanPaste();
    void EmptyUndoBuffer();
    int GetLineCount() const;
    CUIString GetLine(int nIndex, int nMaxLength) const;
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    bool LineScroll(int nLines, int nChars = 0);
    long LineFromChar(long nIndex) const;
    // PosFromChar and CharFromPos map in opposite directions: a character index to a point, and a
    // point back to an index.
    CUIPoint PosFromChar(UINT nChar) const;
    int CharFromPos(CUIPoint pt) const;

    RECT GetTextPadding() const;
    void SetTextPadding(RECT rc);
    LPCTSTR GetNormalImage();
    void SetNormalImage(LPCTSTR pStrImage);
    LPCTSTR GetHotImage();
    void SetHotImage(LPCTSTR pStrImage);
    LPCTSTR GetFocusedImage();
    void SetFocusedImage(LPCTSTR pStrImage);
    LPCTSTR GetDisabledImage();
    void SetDisabledImage(LPCTSTR pStrImage);
    void SetTipValue(LPCTSTR pStrTipValue);
    CUIString GetTipValue();
    void SetTipValueColor(LPCTSTR pStrColor);
    DWORD GetTipValueColor();
    void SetTipValueAlign(UINT uAlign);
    UINT GetTipValueAlign();
    UINT GetVAlign() const;

    // The engine's message entry with the Enter rule; false without an engine.
    virtual HRESULT TxSendMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) const;
    // Gives callers the engine's ITextServices interface for calls this class does not wrap.
    ITextServices* GetTextServices() const;
    // Virtual so a subclass can react to the engine's notification codes; what pv points to
    // depends on iNotify.
    virtual void OnTxNotify(DWORD iNotify, void* pv);

    void DoInit() override;
    void SetEnabled(bool bEnabled = true) override;
    bool OnEnableResponseDefaultKeyEvent(WPARAM wParam) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    // Each container scroll action from here down to EndRight is overridden, so every scroll call
    // made on this control lands in these versions first.
    void SetScrollPos(SIZE szPos, bool bMsg = true) override;
    void LineUp() override;
    void LineDown() override;
    void PageUp() override;
    void PageDown() override;
    void HomeUp() override;
    void EndDown() override;
    void LineLeft() override;
    void LineRight() override;
    void PageLeft() override;
    void PageRight() override;
    void HomeLeft() override;
    void EndRight() override;
    void DoEvent(TEventUI& event) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // bHandled is the filter's out flag, telling the caller whether this control took the message.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Context menu command ids.
    enum { kMenuUndo = 101, kMenuCut, kMenuCopy, kMenuPaste, kMenuClear, kMenuSelectAll, kMenuRedo };

protected:
    // The engine's area: the item rectangle placed for vertical alignment, less the inset and
    // the text padding.
    RECT TextArea() const;
    RECT CaretRect() const;
    // ptScreen is in screen coordinates.
    void ShowContextMenu(POINT ptScreen);
    // Takes one of the kMenu ids, which count up from kMenuUndo = 101, so kMenuCut is 102 and
    // kMenuRedo is 107.
    bool RunMenuCommand(UINT id);
    void UpdateDisabledColor();

    // Host around the text engine; the engine-backed methods reach the engine through it.
    CTxtWinHost* m_pTwh;
    // These three flags back IsWantTab, IsWantReturn and IsWantCtrlReturn.
    bool m_bWantTab;
    bool m_bWantReturn;
    bool m_bWantCtrlReturn;
    bool m_bTransparent;
    bool m_bRich;
    bool m_bReadOnly;
    bool m_bWordWrap;
    DWORD m_dwTextColor;
    // Index used by GetFont and SetFont(int); the other SetFont overload describes a font by face,
    // size and style flags instead.
    int m_iFont;
    int m_iLimitText;
    // Style value read and written by GetWinStyle and SetWinStyle.
    LONG m_lTwhStyle;
    bool m_bDrawCaret;
    bool m_bInited;
    // Returned by GetVAlign; TextArea places the item rectangle according to this alignment.
    UINT m_uVAlign;
    // Each side shrinks the engine's area; a left padding of 4 moves the text's left edge 4 units
    // right of where it would otherwise start.
    RECT m_rcTextPadding;
    UINT m_uButtonState;
    // Image strings for four states, set by SetNormalImage through SetDisabledImage;
    // PaintStatusImage is the override that draws status images.
    CUIString m_sNormalImage;
    CUIString m_sHotImage;
    CUIString m_sFocusedImage;
    CUIString m_sDisabledImage;
    // Tip text with its own colour and alignment, set by SetTipValue, SetTipValueColor and
    // SetTipValueAlign; the colour setter takes a string while the getter returns a DWORD.
    CUIString m_sTipValue;
    DWORD m_dwTipValueColor;
    UINT m_uTipValueAlign;
    bool m_bParagraphIndent;
    RECT m_rcEngine; // where the engine's client rectangle was last placed
};
