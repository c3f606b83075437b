// Containers own an ordered list of children; the plain container stacks them all
// over its client area.
#pragma once

#include "ui/controls/UIControl.h"

class CScrollBarUI;

class IContainerUI {
public:
    virtual CControlUI* GetItemAt(int iIndex) const = 0;
    virtual int GetItemIndex(CControlUI* pControl) const = 0;
    virtual bool SetItemIndex(CControlUI* pControl, int iNewIndex) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* pControl) = 0;
    virtual bool AddAt(CControlUI* pControl, CControlUI* pIndexControl) = 0;
    virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
    virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
    virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IContainerUI() = default;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    CControlUI* GetItemAt(int iIndex) const override;
    int GetItemIndex(CControlUI* pControl) const override;
    bool SetItemIndex(CControlUI* pControl, int iNewIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, CControlUI* pIndexControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    // The flag is not consulted: the child is destroyed according to auto destroy.
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;

    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    RECT GetClientPos() const override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    bool CalcPos(CControlUI* pChildControl, RECT& rc) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnabled = true) override;
    void SetMouseEnabled(bool bEnable = true) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;

    virtual RECT GetInset() const;
    virtual void SetInset(RECT rcInset);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int iPadding);
    virtual UINT GetChildAlign() const;
    virtual void SetChildAlign(UINT iAlign);
    virtual UINT GetChildVAlign() const;
    virtual void SetChildVAlign(UINT iVAlign);
    virtual bool IsAutoDestroy() const;
    virtual void SetAutoDestroy(bool bAuto);
    virtual bool IsDelayedDestroy() const;
    virtual void SetDelayedDestroy(bool bDelayed);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool bEnable = true);
    virtual int FindSelectable(int iIndex, bool bForward = true) const;
    // Scrolling: positions and ranges are (horizontal, vertical); 0 without that bar.
    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    virtual void SetScrollPos(SIZE szPos, bool bMsg = true);
    virtual void SetScrollStepSize(int nSize);
    virtual int GetScrollStepSize() const;
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void HomeUp();
    virtual void EndDown();
    virtual void LineLeft();
    virtual void LineRight();
    virtual void PageLeft();
    virtual void PageRight();
    virtual void HomeLeft();
    virtual void EndRight();
    // Creates the requested bars (owned by this container) and deletes the others.
    virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
    virtual CScrollBarUI* GetVerticalScrollBar() const;
    virtual CScrollBarUI* GetHorizontalScrollBar() const;

    // Named descendants through the manager (names compared ignoring case). Getters give "" or
    // -1 and setters false when the name is not found.
    CControlUI* FindSubControl(LPCTSTR pstrSubControlName);
    CUIString GetSubControlText(LPCTSTR pstrSubControlName);
    bool SetSubControlText(LPCTSTR pstrSubControlName, LPCTSTR pstrText);
    CUIString GetSubControlUserData(LPCTSTR pstrSubControlName);
    bool SetSubControlUserData(LPCTSTR pstrSubControlName, LPCTSTR pstrText);
    int GetSubControlFixedHeight(LPCTSTR pstrSubControlName);
    bool SetSubControlFixedHeight(LPCTSTR pstrSubControlName, int cy);
    int GetSubControlFixedWdith(LPCTSTR pstrSubControlName);
    bool SetSubControlFixedWdith(LPCTSTR pstrSubControlName, int cx);

protected:
    virtual void SetFloatPos(int iIndex);
    // Shows, places, updates or hides the bars for content of the given size in rc (the client
    // area without the bars), and lays out again when that changed the client area.
    virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);
    // The plain container's rectangle for one child: the client area clamped to the
    // child's minimum and maximum size.
    RECT CalcPosRect(CControlUI* pControl, const RECT& rc) const;
    // Hands a removed child to the manager's delayed clean-up, or deletes it.
    void DestroyChild(CControlUI* pControl);
    // The client rectangle: the item rectangle less the inset, computed wide and clamped.
    RECT InsetRect() const;
    // Paints the children clipped to the child area (floating ones may reach into the inset).
    bool PaintChildren(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl);
    // The inset rectangle less the visible bars: where children are shown.
    RECT ChildArea() const;
    // Deletes one of the bars and clears the pointer to it.
    void DeleteBar(CScrollBarUI*& pBar);
    // Applies a bar style: the manager's style of that name, else the value as an attribute list.
    void ApplyBarStyle(CScrollBarUI* pBar, LPCTSTR pstrStyle);
    // One pass of the linear layouts along one axis (vertical: the children form a column).
    // With pTarget null every child is placed; otherwise nothing moves and the rectangle
    // pTarget would get is reported (false when it is not a placed child).
    bool LinearLayout(bool bVertical, CControlUI* pTarget, RECT* pOut);
    // Separator dragging of the linear layouts; true when the event was the separator's.
    bool SeparatorEvent(bool bVertical, TEventUI& event, int iSep, UINT& uState, POINT& ptLast, RECT& rcNew,
                        bool bImmMode);

    CStdPtrArray m_items;
    RECT m_rcInset;
    int m_iChildPadding;
    UINT m_iChildAlign;
    UINT m_iChildVAlign;
    bool m_bAutoDestroy;
    bool m_bDelayedDestroy;
    bool m_bMouseChildEnabled;
    int m_nScrollStepSize;
    CScrollBarUI* m_pVerticalScrollBar;
    CScrollBarUI* m_pHorizontalScrollBar;
    CUIString m_sVerticalScrollBarStyle;
    CUIString m_sHorizontalScrollBarStyle;
    // Layout passes started by ProcessScrollBar itself; bounds the re-layout.
    int m_nScrollLayoutDepth;
};
