// The stand-in control's window: a child of the container's window that
// paints itself in a colour a screenshot or a pixel probe recognises.
//   waiting for Play: dark grey  RGB(48, 48, 64)
//   after Play:       magenta    RGB(192, 0, 192), with the movie path
#pragma once

#include <windows.h>

#include <string>

namespace mockflash {

constexpr COLORREF kIdleColour = RGB(48, 48, 64);
constexpr COLORREF kPlayingColour = RGB(192, 0, 192);
constexpr wchar_t kWindowClass[] = L"QbMockFlashWindow";

class MockWindow {
public:
    MockWindow() = default;
    ~MockWindow() { Destroy(); }
    MockWindow(const MockWindow&) = delete;
    MockWindow& operator=(const MockWindow&) = delete;

    bool Create(HWND parent, const RECT& rect);
    void Move(const RECT& rect);
    void Destroy();
    void ShowPlaying(const std::wstring& movie);
    HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void OnPaint();

    HWND hwnd_ = nullptr;
    bool playing_ = false;
    std::wstring movie_;
};

} // namespace mockflash
